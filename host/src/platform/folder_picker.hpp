#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// FolderPicker is the system's file dialogs: choosing a folder, a file to open and
// a place to save to.
class FolderPicker {
 public:
  virtual ~FolderPicker() = default;

  // pick_folder shows a folder dialog titled `title` and blocks the calling thread
  // until the user answers: the chosen folder, or nothing when cancelled.
  // Thread: called from a command's worker thread; the implementation moves the
  // dialog to the UI thread itself. Must not be called while holding a lock the UI
  // thread may wait for.
  virtual std::optional<std::filesystem::path> pick_folder(const std::string& title) = 0;

  // Dialog is what pick asks the user for.
  enum class Dialog {
    kOpenFolder,  // an existing folder
    kOpenFile,    // an existing file
    kSaveFile,    // a file to write, existing or new (the dialog asks before replacing one)
  };

  // pick shows a dialog of kind `dialog` titled `title` that proposes `suggested`
  // (its folder is shown, its name selected or typed in), and blocks like
  // pick_folder: the user's choice, which may differ from the proposal, or nothing
  // when cancelled. Same thread rules as pick_folder.
  virtual std::optional<std::filesystem::path> pick(Dialog dialog, const std::string& title,
                                                    const std::filesystem::path& suggested) = 0;
};

}  // namespace quorvel::platform
