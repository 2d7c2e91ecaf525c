/*
 * Tests for InotifyNotifier that build a temporary tree, start a notifier, change the tree and
 * then wait until the expected FileChange arrives. Watch runs create, watch and start in that
 * order, and its Collector is filled from the event thread under a mutex and condition variable.
 * The test thread blocks on a predicate over every change seen so far, bounded by kPatience.
 * Counts of creations check that a file found both by a scan and by a raced IN_CREATE is delivered
 * once. watched_folder_count checks that watches follow folders as they are created, renamed,
 * moved and deleted.
 */
#include "platform/linux/inotify_notifier.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "commands/testing/temp_dir.hpp"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;
using Kind = FileChange::Kind;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// Watch tests wait for what they expect with a generous bound instead of sleeping:
// a loaded machine delays notifications, it does not lose them.
constexpr auto kPatience = std::chrono::seconds(10);

// The event thread calls add while the test thread reads, so every access to m_changes holds
// m_mutex.
class Collector {
 public:
  void add(const FileChange& change) {
    std::lock_guard lock(m_mutex);
    m_changes.push_back(change);
    // notify_all wakes every waiter so each re-checks its own predicate against the longer list.
    m_cv.notify_all();
  }
  // wait_for waits until `pred(changes)` holds; false when it never did.
  template <typename Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(m_mutex);
    // The predicate runs with the lock held and is re-checked on spurious wakeups; the result is
    // false only when kPatience passed without it ever holding.
    return m_cv.wait_for(lock, kPatience, [&] { return pred(m_changes); });
  }
  std::vector<FileChange> snapshot() {
    std::lock_guard lock(m_mutex);
    // A copy, so the caller can inspect it while the event thread keeps appending.
    return m_changes;
  }
  std::size_t count(Kind kind, const fs::path& path) {
    std::lock_guard lock(m_mutex);
    return count_in(m_changes, kind, path);
  }
  // Static and lock-free so it can run inside wait_for predicates, which already hold the
  // non-recursive m_mutex; calling count there would deadlock.
  static std::size_t count_in(const std::vector<FileChange>& changes, Kind kind, const fs::path& path) {
    std::size_t n = 0;
    for (const auto& c : changes) n += (c.kind == kind && c.path == path) ? 1 : 0;
    return n;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<FileChange> m_changes;
};

// collector is declared before notifier, so the notifier is destroyed first and joins the event
// thread before the collector its callback uses through `this` goes away.
struct Watch {
  explicit Watch(const fs::path& root) {
    auto created = InotifyNotifier::create();
    if (!created) throw std::runtime_error(created.error());
    notifier = std::move(created).value();
    Status watching = notifier->watch(root);
    if (!watching) throw std::runtime_error(watching.error());
    // start comes after watch because watch fills the folder map that the event thread owns from
    // then on.
    notifier->start([this](const FileChange& c) { collector.add(c); });
  }
  bool saw(Kind kind, const fs::path& path) {
    return collector.wait_for([&](const auto& changes) { return Collector::count_in(changes, kind, path) > 0; });
  }
  // settle writes a marker file and waits for its event: every change made before
  // it has been delivered by then.
  void settle(const fs::path& dir) {
    // The static counter gives every marker a distinct name across tests, so settle never matches
    // an earlier marker's event.
    static int n = 0;
    const fs::path marker = dir / ("settle-" + std::to_string(++n));
    write_text(marker, "");
    // ASSERT_TRUE in a void helper returns only from settle, not from the calling test.
    ASSERT_TRUE(saw(Kind::kCreated, marker)) << marker;
  }
  // Polls because the count is an atomic the event thread stores after each batch, with nothing to
  // wait on; the check after the deadline catches a change made during the last sleep.
  bool watch_count_becomes(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (notifier->watched_folder_count() == expected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return notifier->watched_folder_count() == expected;
  }

  Collector collector;
  std::unique_ptr<InotifyNotifier> notifier;
};

TEST(InotifyNotifier, ReportsAFileCreatedInASubSubFolderOnce) {
  TempDir dir;
  fs::create_directories(dir.path() / "a" / "b");
  Watch watch(dir.path());
  // Root, a and b: the initial walk watches all three before start.
  EXPECT_EQ(watch.notifier->watched_folder_count(), 3u);

  const fs::path file = dir.path() / "a" / "b" / "note.md";
  write_text(file, "# hi");
  ASSERT_TRUE(watch.saw(Kind::kCreated, file));
  watch.settle(dir.path());
  EXPECT_EQ(watch.collector.count(Kind::kCreated, file), 1u);
  // Writing the content after the file is created gives at least one IN_MODIFY.
  EXPECT_GE(watch.collector.count(Kind::kModified, file), 1u) << "the write itself";
}

TEST(InotifyNotifier, ReportsRemovalAndModification) {
  TempDir dir;
  const fs::path file = dir.path() / "n.md";
  write_text(file, "one");
  Watch watch(dir.path());
  {
    std::ofstream out(file, std::ios::app);
    out << "two";
  }
  ASSERT_TRUE(watch.saw(Kind::kModified, file));
  fs::remove(file);
  ASSERT_TRUE(watch.saw(Kind::kRemoved, file));
}

TEST(InotifyNotifier, ARenameIsTwoModificationsOldNameFirst) {
  TempDir dir;
  const fs::path from = dir.path() / "a.md";
  const fs::path to = dir.path() / "b.md";
  write_text(from, "x");
  Watch watch(dir.path());
  fs::rename(from, to);
  ASSERT_TRUE(watch.saw(Kind::kModified, to));
  const auto changes = watch.collector.snapshot();
  // Exactly two, because a file rename arrives as IN_MOVED_FROM then IN_MOVED_TO, each delivered
  // as kModified, and no pending move is kept for a non-folder.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], (FileChange{Kind::kModified, from, false}));
  EXPECT_EQ(changes[1], (FileChange{Kind::kModified, to, false}));
}

TEST(InotifyNotifier, ScansAFolderTreeCreatedFasterThanItCanBeWatched) {
  TempDir dir;
  Watch watch(dir.path());
  // mkdir -p and a write straight after: the file usually exists before the
  // notifier has a watch on its folder.
  const fs::path deep = dir.path() / "x" / "y" / "z";
  fs::create_directories(deep);
  write_text(deep / "inside.md", "text");
  ASSERT_TRUE(watch.saw(Kind::kCreated, deep / "inside.md"));
  // Root, x, y and z.
  ASSERT_TRUE(watch.watch_count_becomes(4u));
  watch.settle(deep);
  // When the scan of z finds inside.md, its name sits in m_scanned and the raced IN_CREATE is
  // swallowed; otherwise only the IN_CREATE reports it.
  EXPECT_EQ(watch.collector.count(Kind::kCreated, deep / "inside.md"), 1u)
      << "reported by the scan or the watch, not both";
  EXPECT_EQ(watch.collector.count(Kind::kCreated, dir.path() / "x"), 1u);
  EXPECT_EQ(watch.collector.count(Kind::kCreated, deep), 1u);
}

TEST(InotifyNotifier, AFolderRenamedInsideTheTreeKeepsItsWatchUnderTheNewName) {
  TempDir dir;
  fs::create_directories(dir.path() / "old" / "sub");
  Watch watch(dir.path());
  fs::rename(dir.path() / "old", dir.path() / "new");
  // The IN_MOVED_TO shares the cookie of the pending IN_MOVED_FROM, so rename_subtree remaps the
  // watches on old and old/sub rather than dropping them, and the count stays 3.
  ASSERT_TRUE(watch.saw(Kind::kModified, dir.path() / "new"));
  const fs::path file = dir.path() / "new" / "sub" / "later.md";
  write_text(file, "");
  ASSERT_TRUE(watch.saw(Kind::kCreated, file));
  EXPECT_EQ(watch.notifier->watched_folder_count(), 3u);
  for (const auto& c : watch.collector.snapshot()) {
    // The kModified for old itself ends without a slash, so this only catches paths below old
    // still reported under the old name.
    EXPECT_EQ(c.path.native().find("/old/"), std::string::npos) << c.path;
  }
}

TEST(InotifyNotifier, FoldersMovedOutOrDeletedLoseTheirWatches) {
  TempDir outside;
  TempDir dir;
  fs::create_directories(dir.path() / "gone" / "deeper");
  fs::create_directories(dir.path() / "deleted" / "deeper");
  Watch watch(dir.path());
  // Root, gone, gone/deeper, deleted and deleted/deeper.
  ASSERT_EQ(watch.notifier->watched_folder_count(), 5u);

  fs::rename(dir.path() / "gone", outside.path() / "gone");
  fs::remove_all(dir.path() / "deleted");
  // The unpaired IN_MOVED_FROM for gone times out after kMovePairWaitMs and drop_subtree removes
  // both of its watches; the deleted folders lose theirs through IN_IGNORED.
  ASSERT_TRUE(watch.watch_count_becomes(1u));

  // Changes in the moved-out folder are no longer this tree's business.
  write_text(outside.path() / "gone" / "deeper" / "after.md", "");
  watch.settle(dir.path());
  for (const auto& c : watch.collector.snapshot()) {
    EXPECT_EQ(c.path.native().find("after.md"), std::string::npos) << c.path;
  }
}

TEST(InotifyNotifier, AFolderMovedInIsWatchedAndItsFilesReportedAsCreated) {
  TempDir outside;
  TempDir dir;
  fs::create_directories(outside.path() / "incoming" / "sub");
  write_text(outside.path() / "incoming" / "sub" / "old.md", "");
  Watch watch(dir.path());
  // No pending move carries this cookie, so the IN_MOVED_TO leads to a walk with report_new that
  // reports the contents as created.
  fs::rename(outside.path() / "incoming", dir.path() / "incoming");
  const fs::path moved = dir.path() / "incoming" / "sub" / "old.md";
  ASSERT_TRUE(watch.saw(Kind::kCreated, moved));
  // Root, incoming and incoming/sub.
  ASSERT_TRUE(watch.watch_count_becomes(3u));
  const fs::path fresh = dir.path() / "incoming" / "sub" / "new.md";
  write_text(fresh, "");
  ASSERT_TRUE(watch.saw(Kind::kCreated, fresh));
}

TEST(InotifyNotifier, LinksToFoldersAreNotFollowed) {
  TempDir outside;
  TempDir dir;
  // link leads out of the tree and loop back to the root; symlink_status sees both as links, not
  // folders, so walk never descends and only the root is watched.
  fs::create_directory_symlink(outside.path(), dir.path() / "link");
  fs::create_directory_symlink(dir.path(), dir.path() / "loop");
  Watch watch(dir.path());
  EXPECT_EQ(watch.notifier->watched_folder_count(), 1u);
  write_text(outside.path() / "elsewhere.md", "");
  watch.settle(dir.path());
  for (const auto& c : watch.collector.snapshot()) {
    EXPECT_NE(c.path.filename(), "elsewhere.md") << c.path;
  }
}

TEST(InotifyNotifier, WatchFailsForAMissingRoot) {
  TempDir dir;
  auto created = InotifyNotifier::create();
  ASSERT_TRUE(created);
  Status watching = created.value()->watch(dir.path() / "missing");
  ASSERT_FALSE(watching);
  // The root's inotify_add_watch fails with ENOENT, and os_error gives its generic_category
  // message.
  EXPECT_EQ(watching.error(), "No such file or directory");
}

TEST(InotifyNotifier, NoCallbackAfterTheNotifierIsDestroyed) {
  TempDir dir;
  auto collector = std::make_shared<Collector>();
  {
    auto created = InotifyNotifier::create();
    ASSERT_TRUE(created);
    auto notifier = std::move(created).value();
    ASSERT_TRUE(notifier->watch(dir.path()));
    notifier->start([collector](const FileChange& c) { collector->add(c); });
    write_text(dir.path() / "before.md", "");
    ASSERT_TRUE(collector->wait_for([](const auto& c) { return !c.empty(); }));
  }  // joins the event thread
  const std::size_t seen = collector->snapshot().size();
  write_text(dir.path() / "after.md", "");
  // collector is a shared_ptr captured by value, so it outlives the notifier and can still be read
  // here.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // nothing may arrive; a short look suffices
  EXPECT_EQ(collector->snapshot().size(), seen);
}

int max_queued_events() {
  std::ifstream in("/proc/sys/fs/inotify/max_queued_events");
  int n = 16384;
  in >> n;
  return n;
}

TEST(InotifyNotifier, AQueueOverflowRescansAndWatchesFoldersWhoseEventsWereLost) {
  const int limit = max_queued_events();
  if (limit > 40000) GTEST_SKIP() << "inotify queue limit too high to overflow quickly: " << limit;
  TempDir dir;
  fs::create_directory(dir.path() / "flood");

  std::mutex gate_mutex;
  std::condition_variable gate_cv;
  bool open = false;
  Collector collector;
  auto created = InotifyNotifier::create();
  ASSERT_TRUE(created);
  auto notifier = std::move(created).value();
  ASSERT_TRUE(notifier->watch(dir.path()));
  notifier->start([&](const FileChange& c) {
    std::unique_lock lock(gate_mutex);
    // Blocking inside the callback stalls the event thread, so the kernel queue passes
    // max_queued_events and yields IN_Q_OVERFLOW.
    gate_cv.wait(lock, [&] { return open; });  // hold the event thread so the queue fills
    collector.add(c);
  });
  write_text(dir.path() / "first.md", "");
  // The event thread may already hold up to one read buffer (about 2,000 of these).
  for (int i = 0; i < limit + 4000; ++i) {
    std::ofstream(dir.path() / "flood" / std::to_string(i));  // one IN_CREATE each
  }
  // This folder's IN_CREATE is lost in the overflow; only a rescan finds it.
  fs::create_directories(dir.path() / "late");
  write_text(dir.path() / "late" / "found.md", "");
  {
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate_cv.notify_all();

  // Once the gate opens, the overflow leads to rescan, which walks the root with report_new; late
  // held no watch, so found.md is reported as created.
  ASSERT_TRUE(collector.wait_for(
      [&](const auto& c) { return Collector::count_in(c, Kind::kCreated, dir.path() / "late" / "found.md") > 0; }));
  const fs::path after = dir.path() / "late" / "after.md";
  write_text(after, "");
  // after.md shows that the rescan also left a watch on late.
  ASSERT_TRUE(collector.wait_for([&](const auto& c) { return Collector::count_in(c, Kind::kCreated, after) > 0; }));
  // Destroying the notifier joins the event thread while the gate state and collector its callback
  // refers to are still alive.
  notifier.reset();
}

}  // namespace
}  // namespace quorvel::platform
