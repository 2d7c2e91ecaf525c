/*
 * Implements AppState's shared state behind three mutexes, and each operation takes only one of
 * them. Workspace and watcher operations first check a poisoned flag under their lock and return
 * the matching lock error instead of touching state. Watcher handles that are replaced, removed or
 * cleared are moved into locals declared outside the locked block. Their destructors end the watch
 * and join its event thread only after the registry lock is released. add_watcher returns a fresh
 * shared atomic counter that the watch's event thread increments without taking the registry lock.
 */
#include "core/app_state.hpp"

#include "core/log.hpp"

namespace quorvel {
namespace {

// Shared suffix of both lock errors; callers and tests match on the prefix that names the lock.
constexpr const char* kPoisoned = "a previous holder of the lock failed while holding it";

std::string workspace_lock_error() { return std::string("Failed to lock workspace path: ") + kPoisoned; }
std::string watchers_lock_error() { return std::string("Failed to lock watchers: ") + kPoisoned; }

}  // namespace

Status AppState::set_workspace_path(std::string path) {
  std::lock_guard lock(m_workspace_mutex);
  // Checked before logging and storing, so a failed call neither logs nor changes the path.
  if (m_workspace_poisoned) return Status::failure(workspace_lock_error());
  // Logged before the move below, which leaves `path` unspecified.
  log::info(log::kState, "📂 Workspace path set to: " + path);
  m_workspace_path = std::move(path);
  return ok_status();
}

Result<std::string> AppState::get_workspace_path() const {
  std::lock_guard lock(m_workspace_mutex);
  if (m_workspace_poisoned) return Result<std::string>::failure(workspace_lock_error());
  // An empty optional means never set; set_workspace_path("") stores and returns an empty string
  // rather than this error.
  if (!m_workspace_path) return Result<std::string>::failure("No workspace configured");
  return *m_workspace_path;
}

void AppState::remember_picked(std::string path) {
  std::lock_guard lock(m_picked_mutex);
  m_picked.insert(std::move(path));
}

bool AppState::was_picked(const std::string& path) const {
  std::lock_guard lock(m_picked_mutex);
  return m_picked.count(path) != 0;
}

void AppState::set_configured_workspace(std::string path) {
  std::lock_guard lock(m_picked_mutex);
  m_configured_workspace = std::move(path);
}

std::string AppState::configured_workspace() const {
  std::lock_guard lock(m_picked_mutex);
  return m_configured_workspace;
}

Result<std::shared_ptr<std::atomic<std::uint64_t>>> AppState::add_watcher(const std::string& path,
                                                                          std::unique_ptr<WatchHandle> watcher) {
  using R = Result<std::shared_ptr<std::atomic<std::uint64_t>>>;
  // Declared before the locked block so the old handle is destroyed after the lock is released,
  // keeping the watch's thread join out of the registry lock.
  std::unique_ptr<WatchHandle> replaced;  // ended after the lock is released
  // A new zero counter on every call, including a replacement, so a replaced entry starts counting
  // from 0 again.
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  {
    std::lock_guard lock(m_watchers_mutex);
    // On this failure the handle is not stored and is destroyed with the parameter, so the watch
    // still ends.
    if (m_watchers_poisoned) return R::failure(watchers_lock_error());
    auto it = m_watchers.find(path);
    // started_at is the registration time; a replacement resets uptime as well as the count.
    WatcherEntry entry{std::move(watcher), counter, Clock::now()};
    if (it != m_watchers.end()) {
      replaced = std::move(it->second.watcher);
      // The old watcher was moved out first, so this assignment only drops the old entry's counter
      // reference.
      it->second = std::move(entry);
      log::info(log::kState, "👀 Replaced watcher for: " + path);
    } else {
      m_watchers.emplace(path, std::move(entry));
      log::info(log::kState, "👀 Registered new watcher for: " + path);
    }
  }
  return counter;
}

Result<bool> AppState::remove_watcher(const std::string& path) {
  std::unique_ptr<WatchHandle> removed;
  {
    std::lock_guard lock(m_watchers_mutex);
    if (m_watchers_poisoned) return Result<bool>::failure(watchers_lock_error());
    auto it = m_watchers.find(path);
    if (it == m_watchers.end()) {
      log::warn(log::kState, "⚠️ No watcher found for: " + path);
      // A missing key is a successful false, not a failure.
      return false;
    }
    removed = std::move(it->second.watcher);
    m_watchers.erase(it);
    log::info(log::kState, "🛑 Removed watcher for: " + path);
  }
  return true;
}

bool AppState::is_watching(const std::string& path) const {
  std::lock_guard lock(m_watchers_mutex);
  // A bool cannot carry the lock error, so a poisoned lock reads as not watching.
  if (m_watchers_poisoned) return false;
  return m_watchers.count(path) != 0;
}

Result<std::vector<std::string>> AppState::list_watchers() const {
  std::lock_guard lock(m_watchers_mutex);
  if (m_watchers_poisoned) return Result<std::vector<std::string>>::failure(watchers_lock_error());
  std::vector<std::string> keys;
  keys.reserve(m_watchers.size());
  // std::map iterates in key order, so the keys come back sorted.
  for (const auto& [key, entry] : m_watchers) keys.push_back(key);
  return keys;
}

Result<std::optional<WatcherStats>> AppState::get_watcher_stats(const std::string& path) const {
  using R = Result<std::optional<WatcherStats>>;
  std::lock_guard lock(m_watchers_mutex);
  if (m_watchers_poisoned) return R::failure(watchers_lock_error());
  auto it = m_watchers.find(path);
  // An unknown path is a success holding an empty optional.
  if (it == m_watchers.end()) return std::optional<WatcherStats>{};
  const auto& entry = it->second;
  WatcherStats stats;
  stats.path = path;
  // A null counter reads as 0 events.
  stats.event_count = entry.event_count ? entry.event_count->load() : 0;
  stats.started_at = entry.started_at;
  // duration_cast truncates, so 2.9 s of uptime reports 2.
  stats.uptime_seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - entry.started_at).count();
  return std::optional<WatcherStats>(stats);
}

Result<std::size_t> AppState::clear_watchers() {
  std::map<std::string, WatcherEntry> removed;
  {
    std::lock_guard lock(m_watchers_mutex);
    if (m_watchers_poisoned) return Result<std::size_t>::failure(watchers_lock_error());
    // The swap empties the registry under the lock; the entries are destroyed below.
    removed.swap(m_watchers);
  }
  const std::size_t n = removed.size();
  // Each handle's destructor runs here, outside the lock, so the watches stop without holding the
  // registry.
  removed.clear();  // ends every watch outside the lock
  log::info(log::kState, "🧹 Cleared " + std::to_string(n) + " watchers");
  return n;
}

// Sets both flags on every call. It releases the workspace lock before taking the watchers lock,
// so it never holds both.
void AppState::poison_for_test(bool workspace, bool watchers) {
  {
    std::lock_guard lock(m_workspace_mutex);
    m_workspace_poisoned = workspace;
  }
  std::lock_guard lock(m_watchers_mutex);
  m_watchers_poisoned = watchers;
}

}  // namespace quorvel
