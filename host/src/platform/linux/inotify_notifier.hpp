#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/file_notifier.hpp"

namespace quorvel::platform {

// InotifyNotifier is the Linux FileNotifier. inotify watches one folder per watch
// descriptor and is not recursive, so the notifier keeps a watch on every folder
// below the root: folders created or moved in are watched (and scanned, because
// `mkdir -p a/b && echo > a/b/x.md` reports only `a` before the watch on `a`
// exists), folders moved out or deleted lose their watches, and a queue overflow
// triggers a rescan of the whole tree. IN_MOVED_FROM and IN_MOVED_TO are paired by
// their cookie so a folder renamed inside the tree keeps its watches under the new
// path. Links to folders are not followed below the root.
class InotifyNotifier final : public FileNotifier {
 public:
  // create opens the inotify instance and the wake-up descriptor.
  static Result<std::unique_ptr<InotifyNotifier>> create();

  ~InotifyNotifier() override;
  InotifyNotifier(const InotifyNotifier&) = delete;
  InotifyNotifier& operator=(const InotifyNotifier&) = delete;

  Status watch(const std::filesystem::path& root) override;
  void start(FileChangeCallback callback) override;

  // watched_folder_count answers how many folders hold a watch right now. It is
  // updated by the event thread after each batch of notifications. Thread-safe.
  std::size_t watched_folder_count() const { return m_watched_count.load(); }

 private:
  InotifyNotifier(int inotify_fd, int wake_fd) : m_inotify_fd(inotify_fd), m_wake_fd(wake_fd) {}

  struct PendingMove {
    std::uint32_t cookie = 0;
    std::filesystem::path path;
  };

  void run();
  void handle_event(std::uint32_t mask, int wd, std::uint32_t cookie, const std::string& name);
  // walk watches `dir` and every folder below it. With `report_new`, entries of
  // folders that held no watch before are reported as created.
  // `seen` holds the folders this walk has visited.
  Status walk(const std::filesystem::path& dir, bool report_new, std::unordered_set<int>& seen, bool is_root);
  void rescan();
  void drop_subtree(const std::filesystem::path& dir);
  void rename_subtree(const std::filesystem::path& from, const std::filesystem::path& to);
  void finish_pending_move();
  void deliver(FileChange::Kind kind, const std::filesystem::path& path, bool is_directory);
  void update_count() { m_watched_count.store(m_paths.size()); }

  const int m_inotify_fd;
  const int m_wake_fd;
  std::thread m_thread;
  FileChangeCallback m_callback;
  std::filesystem::path m_root;
  std::atomic<std::size_t> m_watched_count{0};

  // The members below belong to watch() until start() and to the event thread after.
  std::unordered_map<int, std::filesystem::path> m_paths;  // watch descriptor -> folder
  // Names a scan of a new folder has already reported (files) or watched (folders),
  // per watch descriptor. The first notification for such a name consumes it; when
  // that notification is the IN_CREATE the scan raced with, it is not reported twice.
  // Emptied whenever the queue has been drained, since no raced IN_CREATE is left.
  std::unordered_map<int, std::unordered_set<std::string>> m_scanned;
  std::unique_ptr<PendingMove> m_pending_move;
};

// InotifyNotifierFactory creates InotifyNotifiers.
class InotifyNotifierFactory final : public FileNotifierFactory {
 public:
  Result<std::unique_ptr<FileNotifier>> create() override;
};

}  // namespace quorvel::platform
