#include "commands/registry.hpp"

namespace quorvel::commands {

void register_file_watcher(ipc::Dispatcher& /*dispatcher*/) {}

}  // namespace quorvel::commands
