#include "commands/registry.hpp"

namespace quorvel::commands {

void register_workspace(ipc::Dispatcher& /*dispatcher*/) {}

}  // namespace quorvel::commands
