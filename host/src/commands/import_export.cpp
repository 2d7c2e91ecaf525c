#include "commands/registry.hpp"

namespace quorvel::commands {

void register_import_export(ipc::Dispatcher& /*dispatcher*/) {}

}  // namespace quorvel::commands
