/*
 * Exercises the file-watcher and file-metadata commands through a dispatcher against real inotify
 * notifications in a temporary workspace. Each test gets a fresh fixture holding the workspace,
 * app state, a recording event sink and an inotify notifier factory, and calls commands with a
 * host context that binds them together. Events reach RecordingSink from the watcher's own thread,
 * so tests wait on its condition variable, bounded by kPatience, instead of reading at once.
 * settle writes a marker document and waits for its event, which shows that earlier changes have
 * been delivered. LogCapture swaps the global log sink to check log lines, and the failing
 * notifier types drive the error paths.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"
#include "ipc/dispatcher.hpp"
#include "platform/file_notifier.hpp"
#include "platform/linux/inotify_notifier.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// Bounds every wait for asynchronous events, both in RecordingSink::wait_for and in the polling
// loops, so a missing event fails the test instead of hanging it.
constexpr auto kPatience = std::chrono::seconds(10);

// RecordingSink keeps every emitted event; `fail` makes emit throw.
class RecordingSink : public ipc::EventSink {
 public:
  // Under the mutex, a set `fail` throws before anything is stored or signalled, so the failed
  // event is never recorded; otherwise the event is appended and all waiters wake to re-check
  // their predicates.
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(m_mutex);
    if (fail) throw std::runtime_error("page is gone");
    m_events.push_back({event, payload});
    m_cv.notify_all();
  }
  struct Event {
    std::string name;
    Json payload;
  };
  // Runs pred on the whole list under the lock after each notify and answers false if kPatience
  // passes first; because the lock is held, pred must use the vector it is given (or the static
  // count_in) and never count or events, which would lock the non-recursive mutex again.
  template <typename Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, kPatience, [&] { return pred(m_events); });
  }
  // True once at least one matching event exists, so it proves arrival but not uniqueness; tests
  // that need exactly one pair it with settle and count.
  bool saw(const std::string& event_type, const std::string& path) {
    return wait_for([&](const std::vector<Event>& events) { return count_in(events, event_type, path) > 0; });
  }
  // A snapshot with no waiting, so it is only meaningful after settle or another wait has let the
  // events arrive.
  std::size_t count(const std::string& event_type, const std::string& path) {
    std::lock_guard lock(m_mutex);
    return count_in(m_events, event_type, path);
  }
  // Returns a copy, so callers can iterate without holding the lock while emit keeps appending.
  std::vector<Event> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }
  // Matches only the payload's event_type and path, not the event name; it is static so wait_for
  // predicates can use it while the lock is already held.
  static std::size_t count_in(const std::vector<Event>& events, const std::string& event_type,
                              const std::string& path) {
    std::size_t n = 0;
    for (const auto& e : events) n += (e.payload["event_type"] == event_type && e.payload["path"] == path) ? 1 : 0;
    return n;
  }
  // Atomic because the test thread sets it without taking m_mutex while the watcher thread reads
  // it inside emit.
  std::atomic<bool> fail{false};

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<Event> m_events;
};

// LogCapture records log lines of one target while alive.
class LogCapture {
 public:
  // Records level, target and message of every log line, whatever its target, while this object is
  // alive.
  LogCapture() {
    log::set_sink([this](log::Level level, std::string_view target, std::string_view message) {
      std::lock_guard lock(m_mutex);
      m_lines.push_back({level, std::string(target), std::string(message)});
    });
  }
  // The installed lambda captures this, so the sink must be replaced before the object is gone, or
  // later log calls would reach freed memory.
  ~LogCapture() { log::set_sink({}); }
  // Needs level, target and message all to match exactly.
  bool has(log::Level level, std::string_view target, const std::string& message) {
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_lines) {
      if (l.level == level && l.target == target && l.message == message) return true;
    }
    return false;
  }
  // Ignores the level and matches on a substring, for messages whose tail the test does not know
  // exactly.
  bool has_containing(std::string_view target, const std::string& part) {
    std::lock_guard lock(m_mutex);
    for (const auto& l : m_lines) {
      if (l.target == target && l.message.find(part) != std::string::npos) return true;
    }
    return false;
  }

 private:
  struct Line {
    log::Level level;
    std::string target;
    std::string message;
  };
  std::mutex m_mutex;
  std::vector<Line> m_lines;
};

class FileWatcherCommands : public ::testing::Test {
 protected:
  // Every test starts with the watcher commands registered and the temporary folder set as the
  // workspace, since the commands refuse to run without one.
  FileWatcherCommands() {
    register_file_watcher(dispatcher);
    EXPECT_TRUE(state.set_workspace_path(ws.str()));
  }
  // The destructor body runs before any member is destroyed, and members go in reverse order (sink
  // and factory before state), so watchers held by state must stop here or could still emit into a
  // destroyed sink.
  ~FileWatcherCommands() override { state.clear_watchers(); }  // before the sink goes

  // Returns the raw result so tests can inspect error text.
  ipc::CommandResult call(const std::string& name, Json args = Json::object()) {
    return dispatcher.dispatch(name, args, context);
  }
  // On failure it records the error text and returns null Json, letting the test go on to report
  // its later checks.
  Json ok(const std::string& name, Json args = Json::object()) {
    auto r = call(name, std::move(args));
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : Json();
  }
  // watch_directory answers null on success.
  void watch(const std::string& dir) { EXPECT_EQ(ok("watch_directory", {{"directoryPath", dir}}), Json(nullptr)); }
  // settle writes a marker document and waits for it: every change made before has
  // been delivered by then.
  void settle(const fs::path& dir) {
    // The static counter gives every marker a name unique across all tests in the process, so an
    // event from an earlier marker can never satisfy this wait.
    static int n = 0;
    const fs::path marker = dir / ("settle-" + std::to_string(++n) + ".md");
    write_text(marker, "");
    // An ASSERT inside a void helper ends only the helper, not the calling test.
    ASSERT_TRUE(sink.saw("created", marker.string())) << marker;
  }

  // event_count_becomes polls the first watcher's count: the event thread counts an
  // event just after the page has it.
  bool event_count_becomes(std::size_t expected) {
    // Polls every 5 ms until the first listed watcher reports the expected count or the deadline
    // passes; list[0] makes it meaningful only when one watcher exists.
    const auto deadline = std::chrono::system_clock::now() + kPatience;
    for (;;) {
      const Json list = ok("list_active_watchers");
      if (!list.empty() && list[0]["event_count"] == expected) return true;
      if (std::chrono::system_clock::now() > deadline) {
        ADD_FAILURE() << "event_count " << list.dump() << ", expected " << expected;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TempDir ws;
  AppState state;
  RecordingSink sink;
  platform::InotifyNotifierFactory factory;
  ipc::Dispatcher dispatcher;
  // Declared last because members are initialised in declaration order, so state, sink and factory
  // already exist when the context binds them.
  ipc::HostContext context{state, sink, nullptr, nullptr, &factory};
};

TEST_F(FileWatcherCommands, AFileInASubSubFolderGivesOneCreatedEventWithItsFullPath) {
  fs::create_directories(ws.path() / "a" / "b");
  watch(ws.str());
  const fs::path file = ws.path() / "a" / "b" / "a.md";
  write_text(file, "");
  ASSERT_TRUE(sink.saw("created", file.string()));
  // Settling first gives a duplicate created event time to arrive before the count is taken.
  settle(ws.path());
  EXPECT_EQ(sink.count("created", file.string()), 1u);

  const auto events = sink.events();
  const Json& payload = events.front().payload;
  EXPECT_EQ(events.front().name, "file-changed");
  // Key order is checked as well as contents: path, then event_type, then timestamp.
  ASSERT_EQ(payload.size(), 3u);
  auto key = payload.begin();
  EXPECT_EQ(key.key(), "path");
  EXPECT_EQ((++key).key(), "event_type");
  EXPECT_EQ((++key).key(), "timestamp");
  // The timestamp must be UTC with a "+00:00" offset and either no fraction or exactly 3, 6 or 9
  // fractional digits.
  EXPECT_TRUE(std::regex_match(payload["timestamp"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << payload["timestamp"];
}

// Only lowercase ".md" regular files report: "B.MD", a ".txt" file and its removal, and folders
// (even one named "folder.md") give no event.
TEST_F(FileWatcherCommands, OtherFilesAndFoldersGiveNothing) {
  watch(ws.str());
  write_text(ws.path() / "a.txt", "x");
  write_text(ws.path() / "B.MD", "x");
  fs::create_directory(ws.path() / "folder");
  fs::create_directory(ws.path() / "folder.md");
  fs::remove(ws.path() / "a.txt");
  settle(ws.path());
  for (const auto& e : sink.events()) {
    // After settle every recorded event must belong to a settle marker.
    EXPECT_NE(e.payload["path"].get<std::string>().find("settle-"), std::string::npos) << e.payload.dump();
  }
}

// Exactly two events: modified for the old name, then for the new; saw waits for the second, so
// both have arrived when the list is read.
TEST_F(FileWatcherCommands, ARenameGivesModifiedForTheOldThenTheNewName) {
  write_text(ws.path() / "a.md", "x");
  watch(ws.str());
  fs::rename(ws.path() / "a.md", ws.path() / "b.md");
  ASSERT_TRUE(sink.saw("modified", (ws.path() / "b.md").string()));
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload["path"], (ws.path() / "a.md").string());
  EXPECT_EQ(events[0].payload["event_type"], "modified");
  EXPECT_EQ(events[1].payload["path"], (ws.path() / "b.md").string());
}

TEST_F(FileWatcherCommands, RemovalGivesDeleted) {
  write_text(ws.path() / "a.md", "x");
  watch(ws.str());
  fs::remove(ws.path() / "a.md");
  ASSERT_TRUE(sink.saw("deleted", (ws.path() / "a.md").string()));
}

// Without the settle, the file could be written before the new folder's own watch is added, and
// its event would be lost.
TEST_F(FileWatcherCommands, AFolderCreatedAfterTheWatchStartedIsWatched) {
  watch(ws.str());
  fs::create_directory(ws.path() / "later");
  settle(ws.path());  // the folder's creation has been handled
  const fs::path file = ws.path() / "later" / "note.md";
  write_text(file, "");
  ASSERT_TRUE(sink.saw("created", file.string()));
}

// Creates 2000 files (20 folders of 100) right after each folder appears, checking that no file is
// lost between a folder's creation and its watch being added, and that none is reported twice.
TEST_F(FileWatcherCommands, TwoThousandFilesInTwentyNewFoldersAreAllReported) {
  watch(ws.str());
  std::set<std::string> expected;
  for (int folder = 0; folder < 20; ++folder) {
    const fs::path dir = ws.path() / ("burst-" + std::to_string(folder));
    fs::create_directory(dir);
    for (int file = 0; file < 100; ++file) {
      const fs::path path = dir / ("note-" + std::to_string(file) + ".md");
      write_text(path, "# burst");
      expected.insert(path.string());
    }
  }
  // The predicate rebuilds the set on every notify and passes only when exactly the expected paths
  // have been created.
  const bool all = sink.wait_for([&](const std::vector<RecordingSink::Event>& events) {
    std::set<std::string> created;
    for (const auto& e : events) {
      if (e.payload["event_type"] == "created") created.insert(e.payload["path"].get<std::string>());
    }
    return created == expected;
  });
  std::set<std::string> created;
  std::size_t created_events = 0;
  for (const auto& e : sink.events()) {
    if (e.payload["event_type"] != "created") continue;
    created.insert(e.payload["path"].get<std::string>());
    ++created_events;
  }
  // Asserted after counting so the failure message can show how many arrived.
  ASSERT_TRUE(all) << created.size() << " of " << expected.size() << " reported";
  EXPECT_EQ(created_events, expected.size()) << "no file is reported as created twice";
}

// Watchers are keyed by the path text, so the second identical call only logs that it is already
// watching.
TEST_F(FileWatcherCommands, WatchingTheSameTextTwiceKeepsOneWatcher) {
  LogCapture logs;
  watch(ws.str());
  watch(ws.str());
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "👀 Started watching directory: " + ws.str()));
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "👀 Already watching directory: " + ws.str()));
  // Replacing a watcher would be logged under the state target; its absence shows the first
  // watcher was kept.
  EXPECT_FALSE(logs.has(log::Level::info, log::kState, "👀 Replaced watcher for: " + ws.str()));
  EXPECT_EQ(ok("list_active_watchers").size(), 1u);

  // One watcher, so one event per change.
  write_text(ws.path() / "once.md", "");
  ASSERT_TRUE(sink.saw("created", (ws.path() / "once.md").string()));
  settle(ws.path());
  EXPECT_EQ(sink.count("created", (ws.path() / "once.md").string()), 1u);
}

// Keys are compared as text, so the same folder with a trailing separator is a separate watcher,
// and both deliver every change.
TEST_F(FileWatcherCommands, ATrailingSeparatorMakesASecondWatcher) {
  watch(ws.str());
  watch(ws.str() + "/");
  std::set<std::string> keys;
  for (const Json& report : ok("list_active_watchers")) keys.insert(report["path"].get<std::string>());
  EXPECT_EQ(keys, (std::set<std::string>{ws.str(), ws.str() + "/"}));
  // Both watch the same folder, so a change reaches the page twice.
  const std::string file = (ws.path() / "twice.md").string();
  write_text(file, "");
  ASSERT_TRUE(sink.wait_for([&](const auto& events) { return RecordingSink::count_in(events, "created", file) == 2; }));
}

TEST_F(FileWatcherCommands, StopAndStopAllAnswerWhatTheyRemoved) {
  LogCapture logs;
  // Stopping with no watcher answers false and only warns; stopping all answers the number
  // removed, here 0.
  EXPECT_EQ(ok("stop_watching", {{"directoryPath", ws.str()}}), Json(false));
  EXPECT_TRUE(logs.has(log::Level::warn, log::kFileWatcher, "⚠️ No watcher found for: " + ws.str()));
  EXPECT_EQ(ok("stop_all_watchers"), Json(0));
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "🧹 Stopped 0 watchers"));

  fs::create_directory(ws.path() / "one");
  fs::create_directory(ws.path() / "two");
  watch(ws.str());
  watch(ws / "one");
  watch(ws / "two");
  // Of three watchers, stopping one answers true and logs both the stop and the end of its event
  // loop; stopping it again answers false, and stop_all then removes the remaining 2.
  EXPECT_EQ(ok("stop_watching", {{"directoryPath", ws / "one"}}), Json(true));
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "🛑 Stopped watching: " + (ws / "one")));
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "🛑 Watcher event loop ended for: " + (ws / "one")));
  EXPECT_EQ(ok("stop_watching", {{"directoryPath", ws / "one"}}), Json(false));
  EXPECT_EQ(ok("stop_all_watchers"), Json(2));
  EXPECT_TRUE(logs.has(log::Level::info, log::kFileWatcher, "🧹 Stopped 2 watchers"));
  EXPECT_EQ(ok("list_active_watchers"), Json::array());

  // Stopped watchers report nothing more.
  const std::size_t before = sink.events().size();
  write_text(ws.path() / "after.md", "");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing may arrive; a short look suffices
  EXPECT_EQ(sink.events().size(), before);
}

// Uptime is whole seconds, checked against the seconds elapsed around the call; the dump
// comparison then also fixes key order and the other values.
TEST_F(FileWatcherCommands, ListRightAfterAWatchShowsZeroCountAndUptime) {
  const auto before = std::chrono::system_clock::now();
  watch(ws.str());
  const Json list = ok("list_active_watchers");
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - before).count();
  ASSERT_EQ(list.size(), 1u);
  // A busy machine may let a whole second pass between the watch and the list.
  const auto uptime = list[0].value("uptime_seconds", std::int64_t{-1});
  EXPECT_GE(uptime, 0);
  EXPECT_LE(uptime, elapsed);
  EXPECT_EQ(list[0].dump(),
            Json({{"path", ws.str()}, {"is_active", true}, {"event_count", 0}, {"uptime_seconds", uptime}}).dump());
}

// emitted includes a.md and the settle marker, hence at least 2; ignored.txt adds no event, so the
// watcher's count must equal exactly what the sink received.
TEST_F(FileWatcherCommands, EventCountCountsTheEventsEmitted) {
  watch(ws.str());
  write_text(ws.path() / "a.md", "x");
  write_text(ws.path() / "ignored.txt", "x");
  settle(ws.path());
  const std::size_t emitted = sink.events().size();
  ASSERT_GE(emitted, 2u);
  EXPECT_TRUE(event_count_becomes(emitted));
}

// While `fail` is set, the page's emit throws; the watcher must log the error, leave the event
// uncounted and keep running.
TEST_F(FileWatcherCommands, AFailedEmitIsLoggedAndNotCounted) {
  LogCapture logs;
  watch(ws.str());
  sink.fail = true;
  write_text(ws.path() / "lost.md", "");
  const auto deadline = std::chrono::system_clock::now() + kPatience;
  // Polls the log, bounded by kPatience, because the failure happens on the watcher thread.
  while (!logs.has(log::Level::error, log::kFileWatcher, "Failed to emit file-changed event: page is gone") &&
         std::chrono::system_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(logs.has(log::Level::error, log::kFileWatcher, "Failed to emit file-changed event: page is gone"));
  sink.fail = false;
  settle(ws.path());  // the watcher goes on
  // The lost event was never recorded, so the count matching the recorded events shows it was not
  // counted.
  EXPECT_TRUE(event_count_becomes(sink.events().size()));
  // The detection line is still logged for the lost file even though its emit failed.
  EXPECT_TRUE(logs.has_containing(log::kFileWatcher, "📝 File change detected: created - " + (ws / "lost.md")));
}

// A folder outside the workspace and a missing folder are each refused with exact error texts, and
// neither leaves a watcher listed.
TEST_F(FileWatcherCommands, WatchIsRefusedOutsideTheWorkspaceOrForAMissingFolder) {
  TempDir outside;
  auto r = call("watch_directory", {{"directoryPath", outside.str()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "Security error: Access denied: path '" + outside.str() + "' is outside workspace '" + ws.str() + "'");
  r = call("watch_directory", {{"directoryPath", ws / "missing"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "Security error: Invalid path '" + (ws / "missing") + "': Path is not a directory or does not exist");
  EXPECT_EQ(ok("list_active_watchers"), Json::array());
}

// A context over state without a workspace makes both watch_directory and get_file_metadata fail
// with the same message.
TEST_F(FileWatcherCommands, CommandsNeedAWorkspace) {
  AppState empty;
  ipc::HostContext bare{empty, sink, nullptr, nullptr, &factory};
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"watch_directory", {{"directoryPath", ws.str()}}}, {"get_file_metadata", {{"filePath", ws / "a.md"}}}}) {
    auto r = dispatcher.dispatch(name, args, bare);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error(), "No workspace configured");
  }
}

// FailingFactory stands in for a notifier backend that cannot create or watch.
class FailingNotifier : public platform::FileNotifier {
 public:
  // Every watch fails; start records a test failure, since a notifier whose watch failed must
  // never be started.
  Status watch(const fs::path&) override { return Status::failure("too many watches"); }
  void start(platform::FileChangeCallback) override { ADD_FAILURE() << "started after a failed watch"; }
};
class FailingFactory : public platform::FileNotifierFactory {
 public:
  explicit FailingFactory(bool create_fails) : m_create_fails(create_fails) {}
  // With m_create_fails set, create fails; otherwise it yields a FailingNotifier whose watch then
  // fails.
  Result<std::unique_ptr<platform::FileNotifier>> create() override {
    if (m_create_fails) return Result<std::unique_ptr<platform::FileNotifier>>::failure("no inotify instances left");
    return std::unique_ptr<platform::FileNotifier>(std::make_unique<FailingNotifier>());
  }

 private:
  bool m_create_fails;
};

// A failed create, a failed watch and a null factory each give an error and leave the path
// unwatched; for the null factory only the message prefix is checked.
TEST_F(FileWatcherCommands, BackendFailuresLeaveNoWatcherBehind) {
  FailingFactory cannot_create(true);
  context.notifier_factory = &cannot_create;
  auto r = call("watch_directory", {{"directoryPath", ws.str()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to create watcher: no inotify instances left");
  EXPECT_FALSE(state.is_watching(ws.str()));

  FailingFactory cannot_watch(false);
  context.notifier_factory = &cannot_watch;
  r = call("watch_directory", {{"directoryPath", ws.str()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to watch directory: too many watches");
  EXPECT_FALSE(state.is_watching(ws.str()));

  context.notifier_factory = nullptr;
  r = call("watch_directory", {{"directoryPath", ws.str()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("Failed to create watcher: ", 0), 0u) << r.error();
}

// With the registry lock poisoned, stop_all_watchers, list_active_watchers and stop_watching each
// answer a "Failed to lock watchers: " error; the poison is lifted at the end so the fixture's
// teardown can clear watchers.
TEST_F(FileWatcherCommands, BrokenRegistryLockIsReported) {
  state.poison_for_test(false, true);
  for (const char* name : {"stop_all_watchers", "list_active_watchers"}) {
    auto r = call(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().rfind("Failed to lock watchers: ", 0), 0u) << r.error();
  }
  auto r = call("stop_watching", {{"directoryPath", ws.str()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("Failed to lock watchers: ", 0), 0u) << r.error();
  state.poison_for_test(false, false);
}

// Metadata keys come in a fixed order; "12345" is 5 bytes.
TEST_F(FileWatcherCommands, FileMetadataOfAFileAndAFolder) {
  write_text(ws.path() / "a.md", "12345");
  fs::create_directory(ws.path() / "dir");
  const Json file = ok("get_file_metadata", {{"filePath", ws / "a.md"}});
  auto key = file.begin();
  for (const char* expected : {"path", "size", "modified", "is_file", "is_dir"}) EXPECT_EQ((key++).key(), expected);
  EXPECT_EQ(file["path"], ws / "a.md");
  EXPECT_EQ(file["size"], 5);
  EXPECT_EQ(file["is_file"], true);
  EXPECT_EQ(file["is_dir"], false);

  // The change token counts 100 ns intervals since 1601.
  struct stat st {};
  ASSERT_EQ(::stat((ws / "a.md").c_str(), &st), 0);
  // 11644473600 seconds are added to the Unix seconds before scaling by 10^7, and nanoseconds are
  // truncated to 100 ns units, e.g. 250 ns adds 2.
  const long long intervals =
      (static_cast<long long>(st.st_mtim.tv_sec) + 11644473600LL) * 10000000LL + st.st_mtim.tv_nsec / 100;
  EXPECT_EQ(file["modified"], "SystemTime { intervals: " + std::to_string(intervals) + " }");

  const Json dir = ok("get_file_metadata", {{"filePath", ws / "dir"}});
  EXPECT_EQ(dir["is_file"], false);
  EXPECT_EQ(dir["is_dir"], true);
}

// A file outside the workspace is refused for security; a missing one inside it gives a plain
// "File does not exist" error.
TEST_F(FileWatcherCommands, FileMetadataErrors) {
  TempDir outside;
  write_text(outside.path() / "x.md", "");
  auto r = call("get_file_metadata", {{"filePath", outside / "x.md"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "Security error: Access denied: path '" + (outside / "x.md") + "' is outside workspace '" + ws.str() + "'");
  r = call("get_file_metadata", {{"filePath", ws / "missing.md"}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "File does not exist: " + (ws / "missing.md"));
}

}  // namespace
}  // namespace quorvel::commands
