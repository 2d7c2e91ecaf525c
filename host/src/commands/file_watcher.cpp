// Watcher commands: watch_directory, stop_watching, list_active_watchers,
// stop_all_watchers, get_file_metadata, and the "file-changed" event.

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

#include "commands/file_change_event.hpp"
#include "commands/os_error.hpp"
#include "commands/path_args.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/workspace_dir.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"
#include "platform/file_notifier.hpp"

namespace quorvel::commands {
namespace {

using ipc::Args;
using ipc::CommandResult;
using ipc::HostContext;
using ipc::Json;

// EmitCounter counts the events one watcher emitted into its registry entry's
// counter. The event thread starts before the entry is registered (so a watch that
// fails never shows up in the registry), and events it emits in between are
// carried over when the counter is attached.
class EmitCounter {
 public:
  void add() {
    std::lock_guard lock(m_mutex);
    if (m_target) {
      m_target->fetch_add(1);
    } else {
      ++m_early;
    }
  }
  void attach(std::shared_ptr<std::atomic<std::uint64_t>> target) {
    std::lock_guard lock(m_mutex);
    m_target = std::move(target);
    m_target->fetch_add(m_early);
    m_early = 0;
  }

 private:
  std::mutex m_mutex;
  std::shared_ptr<std::atomic<std::uint64_t>> m_target;  // guarded by m_mutex
  std::uint64_t m_early = 0;                             // guarded by m_mutex
};

// NotifierHandle is the registry's handle on one watch: dropping it ends the
// notifier and joins its event thread.
class NotifierHandle final : public WatchHandle {
 public:
  NotifierHandle(std::string key, std::unique_ptr<platform::FileNotifier> notifier)
      : m_key(std::move(key)), m_notifier(std::move(notifier)) {}
  ~NotifierHandle() override {
    m_notifier.reset();
    log::info(log::kFileWatcher, "🛑 Watcher event loop ended for: " + m_key);
  }

 private:
  std::string m_key;
  std::unique_ptr<platform::FileNotifier> m_notifier;
};

CommandResult watch_directory(const Args& args, HostContext& ctx) {
  if (auto refused = nul_argument_refusal(args, "directoryPath", "Security error: "))
    return CommandResult::failure(*refused);
  const std::string directory = args.string("directoryPath");
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return CommandResult::failure(ws.error());
  const PathResult resolved = validate_directory_path(directory, ws.value(), /*must_exist=*/true);
  if (!resolved) return CommandResult::failure("Security error: " + resolved.error().message());

  if (ctx.state.is_watching(directory)) {
    log::info(log::kFileWatcher, "👀 Already watching directory: " + directory);
    return Json(nullptr);
  }

  if (ctx.notifier_factory == nullptr) {
    return CommandResult::failure("Failed to create watcher: no file-system notifier in this host");
  }
  auto created = ctx.notifier_factory->create();
  if (!created) return CommandResult::failure("Failed to create watcher: " + created.error());
  std::unique_ptr<platform::FileNotifier> notifier = std::move(created).value();

  // The watch is established before the entry is registered, so the registry never
  // holds an entry without a working watch and a failed watch leaves nothing behind.
  if (Status watching = notifier->watch(resolved.value()); !watching) {
    return CommandResult::failure("Failed to watch directory: " + watching.error());
  }

  auto counter = std::make_shared<EmitCounter>();
  notifier->start([&events = ctx.events, counter](const platform::FileChange& change) {
    auto payload = file_changed_payload(change, Clock::now());
    if (!payload) return;
    const std::string event_type = (*payload)["event_type"].get<std::string>();
    const std::string path = (*payload)["path"].get<std::string>();
    log::info(log::kFileWatcher, "📝 File change detected: " + event_type + " - " + path);
    try {
      events.emit("file-changed", *payload);
      counter->add();
    } catch (const std::exception& e) {
      log::error(log::kFileWatcher, std::string("Failed to emit file-changed event: ") + e.what());
    }
  });

  auto registered = ctx.state.add_watcher(directory, std::make_unique<NotifierHandle>(directory, std::move(notifier)));
  if (!registered) return CommandResult::failure(registered.error());
  counter->attach(std::move(registered).value());

  log::info(log::kFileWatcher, "👀 Started watching directory: " + directory);
  return Json(nullptr);
}

CommandResult stop_watching(const Args& args, HostContext& ctx) {
  if (auto refused = nul_argument_refusal(args, "directoryPath", "Security error: "))
    return CommandResult::failure(*refused);
  const std::string directory = args.string("directoryPath");
  auto removed = ctx.state.remove_watcher(directory);
  if (!removed) return CommandResult::failure(removed.error());
  if (removed.value()) {
    log::info(log::kFileWatcher, "🛑 Stopped watching: " + directory);
  } else {
    log::warn(log::kFileWatcher, "⚠️ No watcher found for: " + directory);
  }
  return Json(removed.value());
}

CommandResult list_active_watchers(const Args& /*args*/, HostContext& ctx) {
  auto keys = ctx.state.list_watchers();
  if (!keys) return CommandResult::failure(keys.error());
  Json reports = Json::array();
  for (const std::string& key : keys.value()) {
    auto stats = ctx.state.get_watcher_stats(key);
    if (!stats || !stats.value()) continue;  // stopped meanwhile
    Json report = Json::object();
    report["path"] = key;
    report["is_active"] = true;
    report["event_count"] = stats.value()->event_count;
    report["uptime_seconds"] = stats.value()->uptime_seconds;
    reports.push_back(std::move(report));
  }
  return reports;
}

CommandResult stop_all_watchers(const Args& /*args*/, HostContext& ctx) {
  auto cleared = ctx.state.clear_watchers();
  if (!cleared) return CommandResult::failure(cleared.error());
  log::info(log::kFileWatcher, "🧹 Stopped " + std::to_string(cleared.value()) + " watchers");
  return Json(cleared.value());
}

// change_token renders a modification time the way folder listings do: the count
// of 100-nanosecond intervals since 1601-01-01 UTC, which the page treats as an
// opaque token.
std::string change_token(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
  const std::int64_t intervals = (seconds + kSeconds1601To1970) * 10'000'000 + nanoseconds / 100;
  return "SystemTime { intervals: " + std::to_string(intervals) + " }";
}

CommandResult get_file_metadata(const Args& args, HostContext& ctx) {
  if (auto refused = nul_argument_refusal(args, "filePath", "Security error: "))
    return CommandResult::failure(*refused);
  const std::string file = args.string("filePath");
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return CommandResult::failure(ws.error());
  const PathResult resolved = validate_path(file, ws.value());
  if (!resolved) return CommandResult::failure("Security error: " + resolved.error().message());
  // Reached below the workspace's descriptor: a link swapped in after the check
  // fails the call instead of describing a file outside.
  auto opened = open_guarded(resolved, O_PATH);
  if (!opened) {
    if (opened.error() == ENOENT) return CommandResult::failure("File does not exist: " + file);
    return CommandResult::failure("Failed to read metadata: " + os_error(opened.error()));
  }
  struct statx info {};
  if (statx(opened.value().get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &info) != 0) {
    return CommandResult::failure("Failed to read metadata: " + os_error(errno));
  }
  Json answer = Json::object();
  answer["path"] = file;
  answer["size"] = static_cast<std::uint64_t>(info.stx_size);
  answer["modified"] = (info.stx_mask & STATX_MTIME) != 0 ? change_token(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec)
                                                          : std::string("Unknown");
  answer["is_file"] = S_ISREG(info.stx_mode);
  answer["is_dir"] = S_ISDIR(info.stx_mode);
  return answer;
}

}  // namespace

void register_file_watcher(ipc::Dispatcher& dispatcher) {
  dispatcher.add("watch_directory", watch_directory);
  dispatcher.add("stop_watching", stop_watching);
  dispatcher.add("list_active_watchers", list_active_watchers);
  dispatcher.add("stop_all_watchers", stop_all_watchers);
  dispatcher.add("get_file_metadata", get_file_metadata);
}

}  // namespace quorvel::commands
