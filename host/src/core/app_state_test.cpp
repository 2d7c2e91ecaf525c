/*
 * Tests AppState with FakeWatch, whose destructor increments a caller-owned int so a test can see
 * exactly when a watch ends. LogCapture collects the emitted log records so tests can check
 * messages, levels and targets. The tests cover replacing the workspace path and replacing,
 * removing and clearing watchers. They also cover stats, poisoned locks forced through
 * poison_for_test, the independence of the two locks, and concurrent registration.
 */
#include "core/app_state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/log_capture_for_test.hpp"

namespace quorvel {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// FakeWatch records when its watch ends (the handle is destroyed).
class FakeWatch : public WatchHandle {
 public:
  // `ended` must outlive the fake. Several fakes may share one int, which then counts every watch
  // that ended.
  explicit FakeWatch(int* ended) : m_ended(ended) {}
  ~FakeWatch() override { ++*m_ended; }

 private:
  int* m_ended;
};

TEST(AppStateTest, WorkspacePathIsEmptyUntilSetAndThenReplaced) {
  log::LogCapture logs;
  AppState state;
  auto path = state.get_workspace_path();
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "No workspace configured");

  // Two sets then one get: the last path wins, and both sets are logged in order.
  ASSERT_TRUE(state.set_workspace_path("/home/u/Notes").ok());
  ASSERT_TRUE(state.set_workspace_path("/home/u/Other").ok());
  path = state.get_workspace_path();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "/home/u/Other");
  EXPECT_THAT(logs.messages(),
              ElementsAre("📂 Workspace path set to: /home/u/Notes", "📂 Workspace path set to: /home/u/Other"));
  // State messages are logged under the "app_lib::state" target.
  EXPECT_EQ(logs.records()[0].target, "app_lib::state");
}

TEST(AppStateTest, AddingUnderAnExistingKeyReplacesAndEndsTheOldWatch) {
  log::LogCapture logs;
  AppState state;
  int ended_first = 0;
  int ended_second = 0;
  auto first = state.add_watcher("/w", std::make_unique<FakeWatch>(&ended_first));
  ASSERT_TRUE(first.ok());
  // Storing 5 on the first counter shows that the replacement's stats do not reuse it.
  first.value()->store(5);  // the watch counted five events

  auto second = state.add_watcher("/w", std::make_unique<FakeWatch>(&ended_second));
  ASSERT_TRUE(second.ok());
  // add_watcher itself destroyed the first handle; the second stays alive inside the registry.
  EXPECT_EQ(ended_first, 1);
  EXPECT_EQ(ended_second, 0);

  const auto stats = state.get_watcher_stats("/w");
  ASSERT_TRUE(stats.ok());
  ASSERT_TRUE(stats.value().has_value());
  EXPECT_EQ(stats.value()->event_count, 0u) << "a replaced entry starts counting again";
  EXPECT_THAT(state.list_watchers().value(), ElementsAre("/w"));
  EXPECT_THAT(logs.messages(), ElementsAre("👀 Registered new watcher for: /w", "👀 Replaced watcher for: /w"));
}

TEST(AppStateTest, RemoveAnswersWhetherThereWasAWatcher) {
  log::LogCapture logs;
  AppState state;
  int ended = 0;
  ASSERT_TRUE(state.add_watcher("/w/a", std::make_unique<FakeWatch>(&ended)).ok());
  EXPECT_TRUE(state.is_watching("/w/a"));

  auto removed = state.remove_watcher("/w/a");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed.value());
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(state.is_watching("/w/a"));

  removed = state.remove_watcher("/w/a");
  ASSERT_TRUE(removed.ok());
  EXPECT_FALSE(removed.value());

  const auto records = logs.records();
  // Three records: the registration, the removal at info level and the missed removal at warn
  // level.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].message, "🛑 Removed watcher for: /w/a");
  EXPECT_EQ(records[1].level, log::Level::info);
  EXPECT_EQ(records[2].message, "⚠️ No watcher found for: /w/a");
  EXPECT_EQ(records[2].level, log::Level::warn);
}

TEST(AppStateTest, ClearEndsEveryWatchAndCountsThem) {
  struct Case {
    const char* name;
    int watchers;
  };
  // The 0 case shows that clearing an empty registry succeeds, returns 0 and logs "Cleared 0
  // watchers".
  const Case cases[] = {{"empty registry", 0}, {"one", 1}, {"three", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::LogCapture logs;
    AppState state;
    int ended = 0;
    for (int i = 0; i < c.watchers; ++i) {
      // Every fake shares `ended`, so with three watchers it must read 3 after the clear.
      ASSERT_TRUE(state.add_watcher("/w/" + std::to_string(i), std::make_unique<FakeWatch>(&ended)).ok());
    }
    const auto cleared = state.clear_watchers();
    ASSERT_TRUE(cleared.ok());
    EXPECT_EQ(cleared.value(), static_cast<std::size_t>(c.watchers));
    EXPECT_EQ(ended, c.watchers);
    EXPECT_TRUE(state.list_watchers().value().empty());
    EXPECT_EQ(logs.messages().back(), "🧹 Cleared " + std::to_string(c.watchers) + " watchers");
  }
}

TEST(AppStateTest, StatsReportCountAndWholeSecondsOfUptime) {
  AppState state;
  EXPECT_FALSE(state.get_watcher_stats("/nowhere").value().has_value());

  const auto before = Clock::now();
  // A null handle is accepted; only the counter and the start time matter for stats.
  auto counter = state.add_watcher("/w", nullptr);
  ASSERT_TRUE(counter.ok());
  // Increments the counter as the watch's event thread would, from 0 to 3.
  counter.value()->fetch_add(3);
  const auto stats = state.get_watcher_stats("/w").value();
  ASSERT_TRUE(stats.has_value());
  EXPECT_EQ(stats->path, "/w");
  EXPECT_EQ(stats->event_count, 3u);
  // started_at must fall between the times taken just before and just after registration.
  EXPECT_GE(stats->started_at, before);
  EXPECT_LE(stats->started_at, Clock::now());
  // Whole seconds, truncated: never more than the seconds that have passed since the watch began.
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - before).count();
  EXPECT_GE(stats->uptime_seconds, 0);
  // uptime is computed before `elapsed`, and both are truncated, so uptime cannot exceed it; after
  // 0.4 s both are 0.
  EXPECT_LE(stats->uptime_seconds, elapsed);
}

TEST(AppStateTest, ListAnswersEveryKey) {
  AppState state;
  // Keys are inserted out of order, and UnorderedElementsAre keeps the test independent of the
  // returned order.
  for (const char* key : {"/b", "/a", "/c"}) ASSERT_TRUE(state.add_watcher(key, nullptr).ok());
  EXPECT_THAT(state.list_watchers().value(), UnorderedElementsAre("/a", "/b", "/c"));
}

TEST(AppStateTest, ABrokenLockGivesTheLockErrors) {
  AppState state;
  // Registered before poisoning so that remove and stats target an existing key and still fail.
  ASSERT_TRUE(state.add_watcher("/w", nullptr).ok());
  state.poison_for_test(true, true);

  EXPECT_EQ(state.set_workspace_path("/x").error(),
            "Failed to lock workspace path: "
            "a previous holder of the lock failed while holding it");
  EXPECT_TRUE(state.get_workspace_path().error().starts_with("Failed to lock workspace path: "));
  EXPECT_TRUE(state.add_watcher("/v", nullptr).error().starts_with("Failed to lock watchers: "));
  EXPECT_TRUE(state.remove_watcher("/w").error().starts_with("Failed to lock watchers: "));
  EXPECT_TRUE(state.list_watchers().error().starts_with("Failed to lock watchers: "));
  EXPECT_TRUE(state.get_watcher_stats("/w").error().starts_with("Failed to lock watchers: "));
  EXPECT_TRUE(state.clear_watchers().error().starts_with("Failed to lock watchers: "));
  // False even though "/w" is still in the registry.
  EXPECT_FALSE(state.is_watching("/w")) << "a lock that cannot be taken counts as not watching";
}

TEST(AppStateTest, TheTwoLocksAreIndependent) {
  AppState state;
  // A poisoned watchers lock leaves workspace operations working.
  state.poison_for_test(false, true);
  EXPECT_TRUE(state.set_workspace_path("/x").ok());
  // Each call sets both flags, so this call also un-poisons the watchers lock.
  state.poison_for_test(true, false);
  EXPECT_TRUE(state.add_watcher("/w", nullptr).ok());
}

TEST(AppStateTest, ConcurrentRegistrationsAreAllKept) {
  AppState state;
  std::vector<std::thread> threads;
  // Four threads times 50 distinct keys give 200 entries; no key repeats, so no replacement hides
  // a lost insert.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&state, t] {
      for (int i = 0; i < 50; ++i)
        (void)state.add_watcher("/w/" + std::to_string(t) + "/" + std::to_string(i), nullptr);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(state.list_watchers().value().size(), 200u);
}

}  // namespace
}  // namespace quorvel
