#pragma once

#include <functional>
#include <string_view>

namespace quorvel::log {

enum class Level { error, warn, info };

// Targets name the module that writes a record.
inline constexpr std::string_view kApp = "app_lib";
inline constexpr std::string_view kState = "app_lib::state";
inline constexpr std::string_view kFileOperations = "app_lib::commands::file_operations";
inline constexpr std::string_view kImportExport = "app_lib::commands::import_export";
inline constexpr std::string_view kFileWatcher = "app_lib::commands::file_watcher";

// write sends one record to the installed sink. Records are discarded when no sink
// is installed, which is the default; `install_from_environment` installs a console
// sink when QUORVEL_LOG names a level ("error", "warn" or "info").
// Thread-safe.
void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) { write(Level::error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::info, target, message); }

using Sink = std::function<void(Level, std::string_view target, std::string_view message)>;

// set_sink replaces the sink (an empty function removes it). Tests use it to
// capture records. Thread-safe.
void set_sink(Sink sink);

// install_from_environment reads QUORVEL_LOG and installs a console sink (spdlog)
// for records at that level or above.
void install_from_environment();

}  // namespace quorvel::log
