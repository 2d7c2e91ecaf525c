/*
 * Tests the start-up hand-over from end to end: the argument scan, the stem and UTF-8 rules,
 * payload reading and its failure reasons, and the argument list notation. It also covers
 * run_setup_hook's logging, delayed emission and cancellation, and the watcher cleanup when the
 * window closes. RecordingSink stands in for the event sink and lets a test block until the
 * hand-over thread has emitted, and LogCapture collects the log records in order. Files live in a
 * temporary directory made for each test.
 */
#include "app/startup.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "app/open_file.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/log_capture_for_test.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// RecordingSink keeps every event the host emits and lets a test wait for one.
class RecordingSink : public ipc::EventSink {
 public:
  // Called from the hand-over thread; it records the event under the lock and wakes any wait_for.
  void emit(const std::string& event, const ipc::Json& payload) override {
    std::lock_guard lock(m_mutex);
    m_events.emplace_back(event, payload);
    m_changed.notify_all();
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(m_mutex);
    // The ten-second bound makes a missing emission fail the test instead of hanging it; the
    // answer is false on timeout.
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_events.size() >= count; });
  }
  // Answers a copy, so the caller can inspect it without holding the lock.
  std::vector<std::pair<std::string, ipc::Json>> events() {
    std::lock_guard lock(m_mutex);
    return m_events;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<std::string, ipc::Json>> m_events;
};

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class StartupTest : public ::testing::Test {
 protected:
  // Writes the file inside the temporary directory and answers its full path; the default content
  // is a short Markdown heading.
  std::string file(const std::string& name, const std::string& bytes = "# Hello\n") {
    const fs::path path = dir.path() / name;
    write_file(path, bytes);
    return path.string();
  }
  testing::TempDir dir;
};

TEST_F(StartupTest, TheScanPicksTheFirstQualifyingArgument) {
  const std::string text = file("first.txt");
  const std::string markdown = file("second.md");
  const std::string upper = file("LOUD.MD");
  const std::string other = file("image.png");
  const std::string long_ext = file("notes.markdown");
  const std::string mdx = file("page.mdx");
  // std::filesystem gives ".md" an empty extension, because a leading dot with no other dot
  // belongs to the stem, so this file never qualifies.
  const std::string hidden = file(".md");
  // A directory with a Markdown-looking name, to show that is_regular_file rejects it.
  fs::create_directory(dir.path() / "folder.md");
  const std::string folder = (dir.path() / "folder.md").string();
  // The link points at second.md; is_regular_file follows it, and the scan answers the link path,
  // not the target.
  fs::create_symlink(markdown, dir.path() / "link.md");
  const std::string link = (dir.path() / "link.md").string();
  const std::string missing = (dir.path() / "missing.md").string();

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  // Order inside each list matters, because the first qualifying argument after args[0] is the
  // answer.
  const Case cases[] = {
      {"no arguments", {"quorvel"}, std::nullopt},
      {"the program itself is never a candidate", {markdown}, std::nullopt},
      {"text first, Markdown second: only the text file", {"quorvel", text, markdown}, text},
      {"upper-case MD is passed over", {"quorvel", upper, markdown}, markdown},
      {"upper-case MD alone qualifies nothing", {"quorvel", upper}, std::nullopt},
      {"directories are passed over", {"quorvel", folder, markdown}, markdown},
      {"other extensions are passed over", {"quorvel", other}, std::nullopt},
      {"missing files are passed over", {"quorvel", missing, text}, text},
      {"flags are passed over", {"quorvel", "--automation", mdx}, mdx},
      {"markdown extension", {"quorvel", long_ext}, long_ext},
      {"a name that is only a dot and md has no extension", {"quorvel", hidden}, std::nullopt},
      {"links are followed", {"quorvel", link}, link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_cli_file(c.args), c.expected);
  }
}

TEST_F(StartupTest, FileStem) {
  struct Case {
    std::string path;
    std::string expected;
  };
  // stem drops only the last extension, so a dotted name keeps its inner part; an invalid byte
  // sequence anywhere in the stem turns the whole name into Untitled.
  const Case cases[] = {
      {"/w/notes.md", "notes"},          {"/w/archive.2024.md", "archive.2024"},
      {"/w/.notes", ".notes"},  // a leading dot with no other dot: its own stem
      {"relative/Plan.txt", "Plan"},     {"/w/caf\xc3\xa9.md", "caf\xc3\xa9"},
      {"/w/bad\xff\xfe.md", "Untitled"},  // not valid text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_stem(c.path), c.expected);
  }
}

TEST_F(StartupTest, Utf8Validation) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // The invalid cases reach different checks in is_valid_utf8: the lead-byte ranges, the length
  // check at the end of the text, the overlong and upper-limit check, and the surrogate check.
  const Case cases[] = {
      {"ascii", "plain", true},
      {"two, three and four byte forms", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9a\x80", true},
      {"lone continuation byte", "\x80", false},
      {"truncated sequence", "\xe2\x82", false},
      {"overlong slash", "\xc0\xaf", false},
      {"overlong three-byte form", "\xe0\x80\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"Latin-1 text", "caf\xe9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST_F(StartupTest, ThePayloadCarriesPathNameAndContent) {
  const std::string path = file("Meeting notes.md", "# Agenda\n\n- caf\xc3\xa9\n");
  const auto payload = read_open_file_payload(path);
  ASSERT_TRUE(payload.ok()) << payload.error();
  // Both sides are built with their keys in the same order, and the next check shows that the
  // payload keeps insertion order, so the dumped texts match only when both order and values
  // agree.
  EXPECT_EQ(payload.value().dump(),
            ipc::Json({{"path", path}, {"name", "Meeting notes"}, {"content", "# Agenda\n\n- caf\xc3\xa9\n"}}).dump());
  EXPECT_EQ(payload.value().begin().key(), "path") << "keys keep the order path, name, content";
}

TEST_F(StartupTest, ReadFailuresAreReasons) {
  // A missing file gets the no-such-file reason that read_open_file_payload supplies, since
  // fs::exists reports no error for it.
  const auto missing = read_open_file_payload((dir.path() / "gone.md").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");

  // Content that is not UTF-8 is refused after it is read, with the fixed message.
  const auto latin1 = read_open_file_payload(file("latin.md", "caf\xe9"));
  ASSERT_FALSE(latin1.ok());
  EXPECT_EQ(latin1.error(), "stream did not contain valid UTF-8");
}

TEST_F(StartupTest, ArgumentListNotation) {
  // A space inside an argument is kept as it is; only quotes and backslashes are escaped.
  EXPECT_EQ(format_arg_list({"/usr/bin/quorvel", "a b.md"}), R"(["/usr/bin/quorvel", "a b.md"])");
  EXPECT_EQ(format_arg_list({"say \"hi\"\\"}), R"(["say \"hi\"\\"])");
  EXPECT_EQ(format_arg_list({}), "[]");
}

TEST_F(StartupTest, SetupHandsTheFileOverAfterTheDelay) {
  log::LogCapture logs;
  RecordingSink sink;
  const std::string path = file("todo.md", "- [ ] write tests\n");
  // A one-millisecond delay keeps the test fast, and the wait on the sink shows that the emission
  // came from the hand-over thread.
  auto hand_over = run_setup_hook({"/usr/bin/quorvel", path}, sink, std::chrono::milliseconds(1));
  ASSERT_NE(hand_over, nullptr);
  ASSERT_TRUE(sink.wait_for(1));
  hand_over.reset();  // joins the hand-over thread, so its log line is written

  // Exactly one event is expected, because DelayedEmission calls emit once.
  const auto events = sink.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "open-file");
  EXPECT_EQ(events[0].second["name"], "todo");
  EXPECT_EQ(events[0].second["content"], "- [ ] write tests\n");
  // The emitted line comes last because the hand-over thread starts only after the initialized
  // line.
  EXPECT_THAT(logs.messages(),
              ElementsAre("🚀 Quorvel starting up...", "📦 Version: 1.0.6",
                          "📎 CLI args: [\"/usr/bin/quorvel\", \"" + path + "\"]", "📄 Opening file from CLI: " + path,
                          "✅ Application initialized successfully", "📨 Emitted open-file event"));
  // Every line goes to log::kApp, and the records show that target as app_lib.
  for (const auto& record : logs.records()) EXPECT_EQ(record.target, "app_lib");
}

TEST_F(StartupTest, AFileThatIsNotUtf8IsLoggedAndNothingIsSent) {
  log::LogCapture logs;
  RecordingSink sink;
  // The file qualifies by its extension, but its content fails the UTF-8 check, so the read fails
  // after the scan.
  const std::string path = file("latin.txt", "r\xe9sum\xe9");
  auto hand_over = run_setup_hook({"quorvel", path}, sink, std::chrono::milliseconds(1));
  EXPECT_EQ(hand_over, nullptr);
  EXPECT_THAT(sink.events(), IsEmpty());
  const auto records = logs.records();
  // Six records: the three start-up lines, the opening line, the error and the initialized line.
  // No emission line is written because no thread is started.
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[3].message, "📄 Opening file from CLI: " + path);
  EXPECT_EQ(records[4].message, "❌ Failed to read file " + path + ": stream did not contain valid UTF-8");
  EXPECT_EQ(records[4].level, log::Level::error);
  EXPECT_EQ(records[5].message, "✅ Application initialized successfully");
}

TEST_F(StartupTest, NoQualifyingArgumentMeansNoHandOver) {
  log::LogCapture logs;
  RecordingSink sink;
  fs::create_directory(dir.path() / "docs");
  // Neither a directory nor a .png file qualifies, so only the three start-up lines and the
  // initialized line are logged, and the default delay is never used.
  auto hand_over = run_setup_hook({"quorvel", (dir.path() / "docs").string(), file("a.png")}, sink);
  EXPECT_EQ(hand_over, nullptr);
  EXPECT_EQ(logs.messages().size(), 4u);
  EXPECT_EQ(logs.messages().back(), "✅ Application initialized successfully");
}

TEST_F(StartupTest, ClosingTheWindowBeforeTheDelayCancelsTheHandOver) {
  RecordingSink sink;
  // A one-hour delay makes sure the reset lands during the wait; the destructor's flag and notify
  // wake the thread, which then skips emit.
  auto hand_over = run_setup_hook({"quorvel", file("late.md")}, sink, std::chrono::hours(1));
  ASSERT_NE(hand_over, nullptr);
  hand_over.reset();  // returns at once instead of after an hour
  EXPECT_THAT(sink.events(), IsEmpty());
}

// An empty WatchHandle, which is enough to register watchers and count them.
class CountedWatch : public WatchHandle {};

TEST_F(StartupTest, WindowCloseClearsWatchersAndLogsTheCount) {
  struct Case {
    int watchers;
    const char* expected;
  };
  const Case cases[] = {{3, "🧹 Cleaned up 3 file watchers"}, {0, "🧹 Cleaned up 0 file watchers"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    AppState state;
    // Each watcher gets its own path, and each add is expected to succeed.
    for (int i = 0; i < c.watchers; ++i) {
      ASSERT_TRUE(state.add_watcher("/w" + std::to_string(i), std::make_unique<CountedWatch>()).ok());
    }
    log::LogCapture logs;
    on_window_close_requested(state);
    EXPECT_THAT(logs.messages(), ElementsAre("🔒 Window close requested, cleaning up...",
                                             "🧹 Cleared " + std::to_string(c.watchers) + " watchers", c.expected));
    EXPECT_TRUE(state.list_watchers().value().empty());
  }
}

TEST_F(StartupTest, WindowCloseWithABrokenRegistryLogsTheFailure) {
  AppState state;
  // Puts the state into a condition where clearing the watchers fails with the lock message
  // checked below.
  state.poison_for_test(false, true);
  log::LogCapture logs;
  on_window_close_requested(state);
  const auto records = logs.records();
  // Two records: the close line and the error. No count line is written when clearing fails.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].level, log::Level::error);
  EXPECT_EQ(records[1].message,
            "❌ Failed to clean up watchers: Failed to lock watchers: a previous holder of the lock failed while "
            "holding it");
}

}  // namespace
}  // namespace quorvel::app
