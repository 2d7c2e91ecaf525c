#pragma once

#include "ipc/dispatcher.hpp"

namespace quorvel::commands {

// Each command module registers its commands into the host's one table.
void register_file_operations(ipc::Dispatcher& dispatcher);  // file and workspace-configuration commands
void register_workspace(ipc::Dispatcher& dispatcher);        // workspace bootstrap commands
void register_import_export(ipc::Dispatcher& dispatcher);    // import and export commands
void register_file_watcher(ipc::Dispatcher& dispatcher);     // watcher commands

// register_all registers every host command.
inline void register_all(ipc::Dispatcher& dispatcher) {
  register_file_operations(dispatcher);
  register_workspace(dispatcher);
  register_import_export(dispatcher);
  register_file_watcher(dispatcher);
}

}  // namespace quorvel::commands
