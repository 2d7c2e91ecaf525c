#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "ipc/command.hpp"

// The two generations of the workspace configuration file in the user's
// configuration folder, <config>/quorvel/: "workspace.json" (WorkspaceConfig) and
// "workspace-config.json" (WorkspaceConfigV2).

namespace quorvel::commands {

struct WorkspaceConfig {
  std::string workspace_path;
  std::vector<std::string> recent_files;
  std::optional<std::string> last_opened;
};

struct WorkspaceConfigV2 {
  std::string workspace_path;
  std::vector<std::string> recent_files;
  std::optional<std::string> last_opened;
  std::string created_at;
  std::string updated_at;
};

inline constexpr std::string_view kConfigFileName = "workspace.json";
inline constexpr std::string_view kConfigV2FileName = "workspace-config.json";

// from_json reads a record. Unknown keys are ignored; a missing required key or a
// wrong type fails with a message such as "missing field `created_at`" or
// "invalid type: integer `5`, expected a string".
Result<WorkspaceConfig> config_from_json(const ipc::Json& json);
Result<WorkspaceConfigV2> config_v2_from_json(const ipc::Json& json);

// to_json writes the keys in the record's order; an absent last_opened is null.
ipc::Json to_json(const WorkspaceConfig& config);
ipc::Json to_json(const WorkspaceConfigV2& config);

// pretty_text renders JSON as the configuration files hold it: two-space
// indentation, one key or element per line, ": " after keys, no final line feed.
std::string pretty_text(const ipc::Json& json);

// parse_config_text parses a configuration file's text; failures carry the
// problem and its line and column, e.g. "missing field `created_at` at line 6
// column 1".
Result<WorkspaceConfig> parse_config_text(std::string_view text);
Result<WorkspaceConfigV2> parse_config_v2_text(std::string_view text);

// config_folder answers <roaming config>/quorvel, creating it (with its parents)
// when `create` is set. Errors: "Failed to get config directory", "Failed to
// create config directory: <os error>".
Result<std::filesystem::path> config_folder(const ipc::HostContext& context, bool create);

// save_config_file writes `json` as <config>/quorvel/<file_name> (creating the
// folder) and answers the file's path. Errors: those of config_folder, "Failed to
// serialize config: <reason>", "Failed to save config: <os error>".
// read_configured_workspace answers the workspace named by "workspace-config.json",
// or nothing when there is no readable file naming one. The host reads it once at
// start-up (AppState::set_configured_workspace), before the page can rewrite it.
std::optional<std::string> read_configured_workspace(const ipc::HostContext& context);

Result<std::filesystem::path> save_config_file(const ipc::HostContext& context, std::string_view file_name,
                                               const ipc::Json& json);

}  // namespace quorvel::commands
