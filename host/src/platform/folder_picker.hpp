#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// FolderPicker is the system's folder-choosing dialog.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;

  // pick_folder shows a folder dialog titled `title` and blocks the calling thread
  // until the user answers: the chosen folder, or nothing when cancelled.
  // Thread: called from a command's worker thread; the implementation moves the
  // dialog to the UI thread itself. Must not be called while holding a lock the UI
  // thread may wait for.
  virtual std::optional<std::filesystem::path> pick_folder(const std::string& title) = 0;
};

}  // namespace quorvel::platform
