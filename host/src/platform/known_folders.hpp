#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace quorvel::platform {

// KnownFolders answers the user's standard folders. Thread-safe; each call asks
// the system again, so a change of the environment is seen at the next call.
class KnownFolders {
 public:
  virtual ~KnownFolders() = default;

  // documents is the user's Documents folder; nothing when the system has none.
  virtual std::optional<std::filesystem::path> documents() const = 0;

  // roaming_config is the user's per-user configuration folder (the roaming
  // application-data folder on Windows); nothing when the system has none.
  virtual std::optional<std::filesystem::path> roaming_config() const = 0;
};

// make_system_known_folders answers the known folders of the running system.
std::unique_ptr<KnownFolders> make_system_known_folders();

}  // namespace quorvel::platform
