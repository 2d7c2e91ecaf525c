/*
 * Checks the two helpers behind the "file-changed" event. For rfc3339_utc it covers the choice of
 * zero, three, six or nine fraction digits, the epoch, and a year boundary. For
 * file_changed_payload it covers the folder filter, the case-sensitive ".md" suffix, the mapping
 * of change kinds to event names and the repair of invalid UTF-8 in paths. Each table-driven test
 * tags its assertions with SCOPED_TRACE so a failure names its row.
 */
#include "commands/file_change_event.hpp"

#include <gtest/gtest.h>

namespace quorvel::commands {
namespace {

using namespace std::chrono;
using platform::FileChange;
using Kind = FileChange::Kind;

TEST(Rfc3339Utc, FractionHasThreeSixOrNineDigitsOrNone) {
  // 2026-03-01T09:05:07 UTC
  const sys_seconds base = sys_days{year{2026} / 3 / 1} + hours{9} + minutes{5} + seconds{7};
  struct Case {
    nanoseconds fraction;
    const char* expected;
  };
  const Case kCases[] = {
      {nanoseconds{0}, "2026-03-01T09:05:07+00:00"},         // whole second: no fraction
      {milliseconds{250}, "2026-03-01T09:05:07.250+00:00"},  // whole milliseconds: 3 digits
      {milliseconds{1}, "2026-03-01T09:05:07.001+00:00"},
      {microseconds{1500}, "2026-03-01T09:05:07.001500+00:00"},  // whole microseconds: 6 digits
      {microseconds{999999}, "2026-03-01T09:05:07.999999+00:00"},
      {nanoseconds{123456789}, "2026-03-01T09:05:07.123456789+00:00"},  // otherwise 9 digits
      {nanoseconds{1}, "2026-03-01T09:05:07.000000001+00:00"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(rfc3339_utc(system_clock::time_point(
                  duration_cast<system_clock::duration>(base.time_since_epoch() + c.fraction))),
              c.expected);
  }
}

TEST(Rfc3339Utc, EpochAndDayBoundaries) {
  EXPECT_EQ(rfc3339_utc(system_clock::time_point{}), "1970-01-01T00:00:00+00:00");
  // One second before 2027 begins, plus the 999 ms added below, checks that the last fraction of
  // the year stays on the 31st and does not roll into the next year.
  const sys_seconds new_year = sys_days{year{2027} / 1 / 1} - seconds{1};
  EXPECT_EQ(rfc3339_utc(new_year + milliseconds{999}), "2026-12-31T23:59:59.999+00:00");
}

TEST(FileChangedPayload, KeepsMarkdownFilesOnlyAndMapsKinds) {
  // One second past the epoch, so every kept row expects the fraction-free timestamp
  // "1970-01-01T00:00:01+00:00".
  const auto now = system_clock::time_point{} + seconds{1};
  struct Case {
    FileChange change;
    const char* event_type;  // nullptr: no event
  };
  // Rows are {kind, path, is_directory}; kRemoved is answered as "deleted", and "/w/.md" is kept
  // because only the suffix is tested, not a leading dot.
  const Case kCases[] = {
      {{Kind::kCreated, "/w/a.md", false}, "created"},   {{Kind::kModified, "/w/a.md", false}, "modified"},
      {{Kind::kRemoved, "/w/a.md", false}, "deleted"},   {{Kind::kCreated, "/w/a.txt", false}, nullptr},  // other files
      {{Kind::kCreated, "/w/A.MD", false}, nullptr},  // the suffix is case-sensitive
      {{Kind::kCreated, "/w/a.md.bak", false}, nullptr}, {{Kind::kCreated, "/w/folder", true}, nullptr},  // folders
      {{Kind::kCreated, "/w/folder.md", true}, nullptr},  // even when named like a document
      {{Kind::kCreated, "/w/.md", false}, "created"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.change.path.native());
    auto payload = file_changed_payload(c.change, now);
    if (c.event_type == nullptr) {
      EXPECT_FALSE(payload.has_value());
      continue;
    }
    ASSERT_TRUE(payload.has_value());
    // Comparing the serialized text checks the whole payload at once, so an extra, missing or
    // differently valued field fails the row.
    EXPECT_EQ(payload->dump(), ipc::Json({{"path", c.change.path.native()},
                                          {"event_type", c.event_type},
                                          {"timestamp", "1970-01-01T00:00:01+00:00"}})
                                   .dump());
  }
}

TEST(FileChangedPayload, InvalidUtf8InThePathBecomesReplacementCharacters) {
  // A lone 0xE9 byte is not valid UTF-8; the expected path has it replaced by EF BF BD, the UTF-8
  // encoding of U+FFFD.
  const FileChange change{Kind::kCreated, std::string("/w/caf\xe9.md"), false};
  auto payload = file_changed_payload(change, system_clock::time_point{});
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ((*payload)["path"], "/w/caf\xef\xbf\xbd.md");
  // The repaired payload must also serialize, since the JSON library's dump throws on invalid
  // UTF-8.
  EXPECT_NO_THROW(payload->dump());
}

}  // namespace
}  // namespace quorvel::commands
