#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace quorvel::platform {

// FileChange is one notification of a FileNotifier. Renames arrive as two
// `kModified` changes, the old name first, then the new one.
struct FileChange {
  enum class Kind { kCreated, kModified, kRemoved };

  Kind kind;
  // path is the full path of the changed entry below the watched folder, as raw
  // bytes of the file system (not necessarily UTF-8).
  std::filesystem::path path;
  // is_directory is true when the entry is a folder.
  bool is_directory = false;

  bool operator==(const FileChange&) const = default;
};

// FileChangeCallback receives notifications, one at a time, on the notifier's own
// event thread. It must not destroy the notifier that calls it.
using FileChangeCallback = std::function<void(const FileChange&)>;

// FileNotifier is a recursive watch on one folder. Call order:
//
//   auto notifier = factory.create();       // no watch yet
//   notifier->watch(root);                  // every folder below root is watched
//   notifier->start(callback);              // the event thread starts delivering
//
// Changes that happen between watch() and start() are queued, not lost.
// Destroying the notifier ends the watch and joins its event thread; after the
// destructor returns the callback is never called again. The destructor must not
// run on the notifier's own event thread.
class FileNotifier {
 public:
  virtual ~FileNotifier() = default;

  // watch adds `root` and every folder below it, at any depth, to the watch.
  // Folders created or moved in later are watched as they appear, and the files
  // already inside them are reported as created. Call at most once, before start().
  // Errors carry the operating system's reason.
  virtual Status watch(const std::filesystem::path& root) = 0;

  // start launches the event thread, which calls `callback` for every change until
  // the notifier is destroyed. Call at most once, after watch().
  virtual void start(FileChangeCallback callback) = 0;
};

// FileNotifierFactory creates notifiers; the host holds one for its lifetime and
// hands it to commands through HostContext. Thread-safe.
class FileNotifierFactory {
 public:
  virtual ~FileNotifierFactory() = default;

  // create makes an idle notifier, or fails with the operating system's reason.
  virtual Result<std::unique_ptr<FileNotifier>> create() = 0;
};

// make_default_file_notifier_factory answers the platform's recommended backend
// (inotify on Linux).
std::unique_ptr<FileNotifierFactory> make_default_file_notifier_factory();

}  // namespace quorvel::platform
