#include "commands/registry.hpp"

namespace quorvel::commands {

void register_file_operations(ipc::Dispatcher& /*dispatcher*/) {}

}  // namespace quorvel::commands
