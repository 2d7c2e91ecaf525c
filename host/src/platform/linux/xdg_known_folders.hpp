#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/known_folders.hpp"

namespace quorvel::platform {

// XdgKnownFolders finds the known folders of a Linux desktop: the configuration
// folder from XDG_CONFIG_HOME (else ~/.config) and the Documents folder from the
// XDG user directories file, <config>/user-dirs.dirs (else ~/Documents). The home
// folder is $HOME, else the account's home from the password database.
class XdgKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> documents() const override;
  std::optional<std::filesystem::path> roaming_config() const override;
};

// user_dir_from_file reads one entry (such as "XDG_DOCUMENTS_DIR") of a
// user-dirs.dirs text: `KEY="$HOME/Some Folder"` or `KEY="/absolute/path"`, with
// backslash escapes. An entry that names the home folder itself means the folder is
// disabled and is treated as absent, as is anything else.
std::optional<std::filesystem::path> user_dir_from_file(std::string_view text, std::string_view key,
                                                        const std::filesystem::path& home);

}  // namespace quorvel::platform
