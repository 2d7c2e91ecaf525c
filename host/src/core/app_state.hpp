#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quorvel {

// WatchHandle is an active file watch. Destroying it ends the watch and joins the
// watch's event thread. Implemented by the file watcher.
class WatchHandle {
 public:
  virtual ~WatchHandle() = default;
};

using Clock = std::chrono::system_clock;

// WatcherEntry is one registered watcher. `event_count` is shared with the watch's
// event thread, which counts what it emits without taking the registry lock.
struct WatcherEntry {
  std::unique_ptr<WatchHandle> watcher;
  std::shared_ptr<std::atomic<std::uint64_t>> event_count;
  Clock::time_point started_at;
};

// WatcherStats is a copy of one entry for reporting.
struct WatcherStats {
  std::string path;
  std::uint64_t event_count = 0;
  std::int64_t uptime_seconds = 0;
  Clock::time_point started_at;
};

// AppState is the host's shared state: the workspace folder picked in this process
// and the registry of active file watchers. Two independent locks; no operation
// holds both. All operations are thread-safe.
class AppState {
 public:
  AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // set_workspace_path stores the workspace folder, replacing any earlier one.
  Status set_workspace_path(std::string path);
  // get_workspace_path answers the stored folder, or "No workspace configured".
  Result<std::string> get_workspace_path() const;

  // add_watcher registers `watcher` under `path` with a zero count, replacing (and
  // so ending) any watcher under the same key. Returns the new entry's counter,
  // which the watch increments for every event it emits.
  Result<std::shared_ptr<std::atomic<std::uint64_t>>> add_watcher(const std::string& path,
                                                                  std::unique_ptr<WatchHandle> watcher);
  // remove_watcher ends and removes the watcher under `path`; false when none.
  Result<bool> remove_watcher(const std::string& path);
  bool is_watching(const std::string& path) const;
  Result<std::vector<std::string>> list_watchers() const;
  Result<std::optional<WatcherStats>> get_watcher_stats(const std::string& path) const;
  // clear_watchers ends every watcher and answers how many there were.
  Result<std::size_t> clear_watchers();

  // remember_picked records a path the user chose in one of the host's own file
  // dialogs; was_picked answers whether `path` is, as text, one of them. Commands
  // that reach outside the workspace (import sources, export destinations) take
  // only such paths: a page cannot name one the user did not choose in this run.
  // A third lock of its own, never held with the other two.
  void remember_picked(std::string path);
  bool was_picked(const std::string& path) const;

  // set_configured_workspace records the workspace the configuration file named
  // when the host started (a choice of an earlier run, read before the page could
  // change the file); configured_workspace answers it, empty when none.
  void set_configured_workspace(std::string path);
  std::string configured_workspace() const;

  // Test seam: makes the next operations on a lock fail as if an earlier holder had
  // failed while holding it.
  void poison_for_test(bool workspace, bool watchers);

 private:
  mutable std::mutex m_workspace_mutex;
  std::optional<std::string> m_workspace_path;  // guarded by m_workspace_mutex
  bool m_workspace_poisoned = false;            // guarded by m_workspace_mutex

  mutable std::mutex m_picked_mutex;
  std::set<std::string> m_picked;      // guarded by m_picked_mutex
  std::string m_configured_workspace;  // guarded by m_picked_mutex

  mutable std::mutex m_watchers_mutex;
  std::map<std::string, WatcherEntry> m_watchers;  // guarded by m_watchers_mutex
  bool m_watchers_poisoned = false;                // guarded by m_watchers_mutex
};

}  // namespace quorvel
