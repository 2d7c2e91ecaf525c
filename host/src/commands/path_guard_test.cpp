/*
 * Tests the path guard and its helpers against a real temporary folder tree. The fixture builds a
 * workspace with neighbour folders and links pointing in and out, and table tests feed paths
 * through validate_path, validate_file_path and validate_directory_path. Each case compares either
 * the resolved path text or the exact refusal message. The later tables check sanitize_filename,
 * file_extension and lossy_utf8 on pure strings, with byte counts chosen to hit the 200-byte cut
 * and the UTF-8 replacement rules.
 */
#include "commands/path_guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/testing/temp_dir.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// A workspace with neighbours: <root>/work is the workspace, <root>/outside and
// <root>/work_evil lie next to it.
class PathGuardTest : public ::testing::Test {
 protected:
  // The fixture runs before each test and builds a fresh tree, so no case depends on another.
  // work_evil shares the text prefix "work" with the workspace, so the prefix-collision cases show
  // that the comparison goes by component and not by string prefix.
  PathGuardTest() {
    fs::create_directories(ws / "notes");
    fs::create_directories(root.path() / "outside");
    fs::create_directories(root.path() / "work_evil");
    write_text(ws / "notes" / "a.md", "a");
    write_text(ws / "Notes.MD", "b");
    write_text(ws / "notes.txt", "c");
    write_text(ws / "README", "d");
    write_text(ws / ".md", "e");
    write_text(ws / "trailing.", "f");
    write_text(root.path() / "outside" / "secret.md", "s");
    write_text(root.path() / "work_evil" / "x.md", "x");
    // out_link and out_file.md sit inside the workspace but resolve outside it. in_link sits
    // outside but resolves inside; both directions are checked by the table.
    fs::create_directory_symlink(root.path() / "outside", ws / "out_link");
    fs::create_symlink(root.path() / "outside" / "secret.md", ws / "out_file.md");
    fs::create_directory_symlink(ws / "notes", root.path() / "outside" / "in_link");
    fs::create_directory_symlink(ws / "notes", ws / "dir_link");
    // alias.md has a Markdown name but resolves to a .txt file, so validate_file_path must test
    // the resolved name, not the caller's text.
    fs::create_symlink(ws / "notes.txt", ws / "alias.md");
    // Links whose targets do not exist yet: writing through them would create the target.
    fs::create_symlink(root.path() / "outside" / "created.md", ws / "dangling_out.md");
    // A relative link target is resolved against the folder holding the link, so this one points
    // to ws/notes/created.md.
    fs::create_symlink("notes/created.md", ws / "dangling_in.md");
  }

  // ws is canonical because TempDir::path() is canonical, so p(...) matches the guard's resolved
  // form whenever no link lies on the path.
  std::string p(const std::string& relative) const { return (ws / relative).string(); }

  // Members are initialised in declaration order: root must stay above ws, and ws above wss, or
  // they would be built from an unconstructed TempDir.
  TempDir root;
  fs::path ws = root.path() / "work";
  std::string wss = ws.string();
};

// A case is an acceptance when expected_error is empty and a refusal otherwise; expected_path is
// ignored for refusals.
struct GuardCase {
  const char* name;
  std::string path;
  std::string workspace;
  std::string expected_path;   // resolved path when accepted
  std::string expected_error;  // shown text when refused
};

// The text streamed after an ASSERT is only evaluated when it fails, so r.error() is only called
// when r is refused and r.value() only when it is accepted, keeping PathResult's preconditions. An
// ASSERT failure returns from check alone, so the loop still runs the remaining cases.
void check(const GuardCase& c, const PathResult& r) {
  SCOPED_TRACE(c.name);
  if (c.expected_error.empty()) {
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value().string(), c.expected_path);
  } else {
    ASSERT_FALSE(r.ok()) << "accepted as " << r.value();
    EXPECT_EQ(r.error().message(), c.expected_error);
  }
}

TEST_F(PathGuardTest, ValidatePathTable) {
  const std::string out = (root.path() / "outside").string();
  // missing_ws is never created; with it as the workspace, the traversal cases can only get their
  // expected message if the text checks run before the workspace is looked at.
  const std::string missing_ws = (root.path() / "gone").string();
  const std::string traversal = "Path contains directory traversal patterns";
  const auto pattern = [&](const std::string& path) { return "Invalid path pattern '" + path + "': " + traversal; };
  const auto outside = [&](const std::string& path) {
    return "Access denied: path '" + path + "' is outside workspace '" + wss + "'";
  };
  const auto invalid = [&](const std::string& path, const std::string& reason) {
    return "Invalid path '" + path + "': " + reason;
  };
  const std::string dotdot = p("notes/../../outside/secret.md");
  // Backslashes count as separators for the ".." test even on a system where "\" is an ordinary
  // name character.
  const std::string backslash = wss + "\\notes\\..\\..\\outside\\secret.md";
  const std::string upper_encoded = p("%2E%2E/outside/secret.md");
  const std::string lower_encoded = p("notes/%2e%2e/x.md");
  const std::string slash_encoded = p("..%2Foutside");
  const std::string backslash_encoded = p("..%5Coutside");
  // Percent-encoded dots are refused anywhere in the text, even where they would decode to an
  // ordinary name.
  const std::string innocent_encoded = p("report%2e%2e.md");
  // Worked examples: wss + "/" as both path and workspace resolves to wss without the slash, and
  // dir_link/new.md resolves to the canonical parent notes joined with new.md. The relative
  // "new.md" is resolved against the process's current folder, whose "new.md" parent does not
  // exist there.
  const GuardCase cases[] = {
      // Refused on the text alone, before the (missing) workspace is even looked at.
      {"dot-dot components", dotdot, missing_ws, "", pattern(dotdot)},
      {"backslash as separator", backslash, missing_ws, "", pattern(backslash)},
      {"percent-encoded, upper case", upper_encoded, wss, "", pattern(upper_encoded)},
      {"percent-encoded, lower case", lower_encoded, wss, "", pattern(lower_encoded)},
      {"encoded slash after dots", slash_encoded, wss, "", pattern(slash_encoded)},
      {"encoded backslash after dots", backslash_encoded, wss, "", pattern(backslash_encoded)},
      {"encoded dots inside a name", innocent_encoded, wss, "", pattern(innocent_encoded)},
      {"lone dot-dot", "..", wss, "", pattern("..")},
      // Three dots, or two dots followed by more, are ordinary names.
      {"three dots", p("..."), wss, p("..."), ""},
      {"dots then text", p("..draft.md"), wss, p("..draft.md"), ""},
      // Accepted paths.
      {"existing file", p("notes/a.md"), wss, p("notes/a.md"), ""},
      {"the workspace itself", wss, wss, wss, ""},
      {"workspace with trailing slash", wss + "/", wss + "/", wss, ""},
      {"repeated separators", wss + "//notes///a.md", wss, p("notes/a.md"), ""},
      {"new file in existing folder", p("notes/new.md"), wss, p("notes/new.md"), ""},
      {"new file through a folder link", p("dir_link/new.md"), wss, p("notes/new.md"), ""},
      {"outside link pointing in", out + "/in_link/a.md", wss, p("notes/a.md"), ""},
      {"dangling link pointing inside", p("dangling_in.md"), wss, p("notes/created.md"), ""},
      // Refused by the file system checks.
      {"new file in missing folder", p("missing/new.md"), wss, "",
       invalid(p("missing/new.md"), "Parent directory does not exist")},
      {"two levels below a missing folder", p("missing/deeper/new.md"), wss, "",
       invalid(p("missing/deeper/new.md"), "Parent directory does not exist")},
      {"relative name without folder", "new.md", wss, "", invalid("new.md", "Parent directory does not exist")},
      {"empty path", "", wss, "", invalid("", "Path has no parent directory")},
      // Outside the workspace.
      {"plain outside file", out + "/secret.md", wss, "", outside(out + "/secret.md")},
      {"outside new file", out + "/new.md", wss, "", outside(out + "/new.md")},
      {"filesystem root", "/", wss, "", outside("/")},
      {"prefix collision, existing", root / "work_evil/x.md", wss, "", outside(root / "work_evil/x.md")},
      {"prefix collision, new", root / "work_evil/new.md", wss, "", outside(root / "work_evil/new.md")},
      {"prefix collision, the folder", root / "work_evil", wss, "", outside(root / "work_evil")},
      {"folder link pointing out", p("out_link/secret.md"), wss, "", outside(p("out_link/secret.md"))},
      {"file link pointing out", p("out_file.md"), wss, "", outside(p("out_file.md"))},
      {"new file through a link pointing out", p("out_link/new.md"), wss, "", outside(p("out_link/new.md"))},
      {"dangling link pointing out", p("dangling_out.md"), wss, "", outside(p("dangling_out.md"))},
      // The workspace itself.
      {"missing workspace", p("notes/a.md"), missing_ws, "",
       "Invalid workspace root '" + missing_ws + "': Workspace directory does not exist"},
      {"workspace is a file", p("notes/a.md"), p("README"), "",
       "Invalid workspace root '" + p("README") + "': Workspace path is not a directory"},
      {"empty workspace", p("notes/a.md"), "", "", "Invalid workspace root '': Workspace directory does not exist"},
  };
  // Each case calls validate_path with its own path and workspace texts.
  for (const auto& c : cases) check(c, validate_path(c.path, c.workspace));
}

TEST_F(PathGuardTest, OutsideRefusalCarriesTheCallersTexts) {
  // The texts are the caller's, not the resolved ones.
  const auto via_link = validate_path(p("out_link/secret.md"), wss + "/");
  // The refusal keeps the caller's link path and the workspace with its trailing slash, not the
  // canonical forms.
  ASSERT_FALSE(via_link.ok());
  EXPECT_EQ(via_link.error().kind, PathError::Kind::kOutsideWorkspace);
  EXPECT_EQ(via_link.error().subject, p("out_link/secret.md"));
  EXPECT_EQ(via_link.error().detail, wss + "/");
}

// The first call is accepted and the identical second call, made after the workspace is removed,
// is refused as an invalid root. This shows that no workspace state carries over between calls.
TEST_F(PathGuardTest, WorkspaceDeletedWhileRunning) {
  const fs::path doomed = root.path() / "doomed";
  fs::create_directories(doomed / "sub");
  write_text(doomed / "sub" / "a.md", "a");
  ASSERT_TRUE(validate_path((doomed / "sub/a.md").string(), doomed.string()).ok());
  fs::remove_all(doomed);
  const auto r = validate_path((doomed / "sub/a.md").string(), doomed.string());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, PathError::Kind::kInvalidWorkspaceRoot);
  EXPECT_EQ(r.error().message(),
            "Invalid workspace root '" + doomed.string() + "': Workspace directory does not exist");
}

// The cases show how validate_file_path compares and reports extensions. The allowed list is
// matched case-insensitively in both directions, and the refused extension is shown lower-cased:
// NEW.TXT is reported as 'txt'. A name with no extension and a name whose only dot leads get the
// "must have" message. "trailing." has an empty extension, which gets the "not allowed" message
// instead. An empty allowed list accepts README.
TEST_F(PathGuardTest, ValidateFilePathTable) {
  const std::vector<std::string> md = {"md"};
  const auto pattern = [&](const std::string& path, const std::string& reason) {
    return "Invalid path pattern '" + path + "': " + reason;
  };
  struct Case {
    GuardCase guard;
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {{"upper-case extension matches", p("Notes.MD"), wss, p("Notes.MD"), ""}, md},
      {{"new file", p("notes/new.md"), wss, p("notes/new.md"), ""}, md},
      {{"allowed list compared lower-cased", p("notes/a.md"), wss, p("notes/a.md"), ""}, {"MD"}},
      {{"other extension", p("notes.txt"), wss, "",
        pattern(p("notes.txt"), "File extension 'txt' not allowed. Allowed: [\"md\"]")},
       md},
      {{"extension shown lower-cased", p("notes/NEW.TXT"), wss, "",
        pattern(p("notes/NEW.TXT"), "File extension 'txt' not allowed. Allowed: [\"md\"]")},
       md},
      {{"several allowed", p("notes.txt"), wss, "",
        pattern(p("notes.txt"), "File extension 'txt' not allowed. Allowed: [\"md\", \"markdown\"]")},
       {"md", "markdown"}},
      {{"no extension", p("README"), wss, "", pattern(p("README"), "File must have one of these extensions: [\"md\"]")},
       md},
      {{"only a leading dot", p(".md"), wss, "", pattern(p(".md"), "File must have one of these extensions: [\"md\"]")},
       md},
      {{"trailing dot is an empty extension", p("trailing."), wss, "",
        pattern(p("trailing."), "File extension '' not allowed. Allowed: [\"md\"]")},
       md},
      {{"no extension, nothing required", p("README"), wss, p("README"), ""}, {}},
      // The resolved name decides: a .md link to a .txt file is a .txt file.
      {{"link to another extension", p("alias.md"), wss, "",
        pattern(p("alias.md"), "File extension 'txt' not allowed. Allowed: [\"md\"]")},
       md},
      // The guard's own refusal comes first.
      {{"outside", root / "outside/secret.md", wss, "",
        "Access denied: path '" + (root / "outside/secret.md") + "' is outside workspace '" + wss + "'"},
       md},
  };
  // The table shows that a refusal for lying outside the workspace is reported instead of any
  // extension message.
  for (const auto& c : cases) check(c.guard, validate_file_path(c.guard.path, c.guard.workspace, c.allowed));
}

// With must_exist false only validate_path applies, so a missing folder and even an existing file
// are accepted. With it true, a link to a folder is accepted and resolves to its target.
TEST_F(PathGuardTest, ValidateDirectoryPathTable) {
  const std::string not_dir = "Path is not a directory or does not exist";
  struct Case {
    GuardCase guard;
    bool must_exist;
  };
  const Case cases[] = {
      {{"existing folder", p("notes"), wss, p("notes"), ""}, true},
      {{"the workspace", wss, wss, wss, ""}, true},
      {{"link to a folder", p("dir_link"), wss, p("notes"), ""}, true},
      {{"a file", p("notes/a.md"), wss, "", "Invalid path '" + p("notes/a.md") + "': " + not_dir}, true},
      {{"missing folder", p("newdir"), wss, "", "Invalid path '" + p("newdir") + "': " + not_dir}, true},
      {{"missing folder allowed", p("newdir"), wss, p("newdir"), ""}, false},
      {{"a file allowed when existence is not required", p("notes/a.md"), wss, p("notes/a.md"), ""}, false},
      {{"outside folder", root / "outside", wss, "",
        "Access denied: path '" + (root / "outside") + "' is outside workspace '" + wss + "'"},
       true},
  };
  for (const auto& c : cases) check(c.guard, validate_directory_path(c.guard.path, c.guard.workspace, c.must_exist));
}

// Worked example for the first case: reserved characters are replaced before trimming. So "  My:
// Notes?. " becomes "  My_ Notes_. ", and trimming spaces and dots from both ends leaves "My_
// Notes_". The same order keeps "\tname\n" as "_name_", because the control characters are already
// "_" when trimming runs.
TEST(SanitizeFilename, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // These multi-byte letters let the length cases prove the cut never splits a character.
  const std::string e_acute = "\xC3\xA9";   // 2 bytes
  const std::string euro = "\xE2\x82\xAC";  // 3 bytes
  std::string hundred_fifty_e;
  // "a" plus 150 two-byte letters is 301 bytes; the largest boundary at or below 200 is 1 + 99*2 =
  // 199 bytes.
  for (int i = 0; i < 150; ++i) hundred_fifty_e += e_acute;
  std::string ninety_nine_e;
  for (int i = 0; i < 99; ++i) ninety_nine_e += e_acute;
  std::string hundred_euro;
  std::string sixty_six_euro;
  // 100 three-byte letters are 300 bytes; 66*3 = 198 fits, while 67*3 = 201 does not.
  for (int i = 0; i < 100; ++i) hundred_euro += euro;
  for (int i = 0; i < 66; ++i) sixty_six_euro += euro;
  // The last case is 199 "x" plus " y", 201 bytes, cut to 200 bytes. The kept trailing space shows
  // that trimming happens before the cut, not after.
  const Case cases[] = {
      {"spec example", "  My: Notes?. ", "My_ Notes_"},
      {"every reserved character", "a\"*/:<>?|\\b", "a_________b"},
      {"NUL", std::string("a\0b", 3), "a_b"},
      {"control characters stay replaced after trimming", "\tname\n", "_name_"},
      {"DEL",
       "a\x7F"
       "b",
       "a_b"},
      {"C1 range start and end",
       "a\xC2\x80"
       "b\xC2\x9F"
       "c",
       "a_b_c"},
      {"just above the C1 range passes",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"no-break spaces trimmed at the ends", "\xC2\xA0name\xE3\x80\x80", "name"},
      {"any script passes", "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8 \xE7\xAC\x94\xE8\xAE\xB0",
       "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8 \xE7\xAC\x94\xE8\xAE\xB0"},
      {"inner spaces stay", "my  notes", "my  notes"},
      {"leading dot trimmed", ".hidden", "hidden"},
      {"trailing dots trimmed", "name...", "name"},
      {"empty", "", "unnamed"},
      {"only spaces", "   ", "unnamed"},
      {"only dots", "...", "unnamed"},
      {"dots and spaces", " . . ", "unnamed"},
      {"dots then spaces", "..  ..", "unnamed"},
      {"dots around a space", ". .", "unnamed"},
      {"invalid UTF-8 becomes U+FFFD",
       "a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"300 bytes of two-byte letters cut on a boundary", "a" + hundred_fifty_e, "a" + ninety_nine_e},
      {"300 bytes of three-byte letters", hundred_euro, sixty_six_euro},
      {"exactly 200 bytes kept", std::string(200, 'x'), std::string(200, 'x')},
      {"no trimming after the cut", std::string(199, 'x') + " y", std::string(199, 'x') + " "},
  };
  // Each case is traced by its name so a failing row can be found in the output.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_filename(c.input), c.expected);
  }
}

// The last dot decides, as in "a.tar.gz" giving "gz". A leading dot followed by another dot still
// yields "md" for ".config.md". "trailing." gives an empty string, which is distinct from the
// nullopt of a name without an extension.
TEST(FileExtension, Table) {
  struct Case {
    const char* name;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"Notes.MD", "MD"},   {"a.tar.gz", "gz"}, {"README", std::nullopt}, {".md", std::nullopt},
      {".config.md", "md"}, {"trailing.", ""},  {"", std::nullopt},       {"..", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_extension(c.name), c.expected);
  }
}

// These cases cover valid input passing unchanged and each rejected sequence's replacement count.
TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
  EXPECT_EQ(lossy_utf8("plain \xE2\x9C\x85"), "plain \xE2\x9C\x85");
  // Each of two bytes that can never start a sequence gets its own replacement character.
  EXPECT_EQ(lossy_utf8("a\xFF\xFE"
                       "b"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  // A truncated three-byte sequence is one maximal invalid subpart.
  EXPECT_EQ(lossy_utf8("a\xE2\x9C"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // Encoded surrogates and overlong forms are invalid.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // The two bytes of an overlong form yield two replacement characters, unlike the truncated
  // sequence above, which yields one.
  EXPECT_EQ(lossy_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvel::commands
