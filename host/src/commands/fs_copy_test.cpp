/*
 * Checks the fs_copy path-text helpers against tables of inputs, then checks copy_tree,
 * collect_files and copy_file_whole on real folders made in a TempDir. The copy tests build trees
 * with hidden folders, binary bytes, link cycles and a link back into the target. They read the
 * results back with read_text and filesystem queries, and check failures by their full message
 * text, which carries the step and the operating-system error.
 */
#include "commands/fs_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "commands/testing/temp_dir.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::read_text;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// A trailing "." or separator is dropped before the last component is taken, so "/a/b/." gives
// "b". Texts that are only separators, empty or ".", or that end in "..", have no name.
TEST(FinalName, IgnoresTrailingSeparatorsAndDots) {
  struct Case {
    const char* path;
    const char* expected;  // nullptr: no name
  };
  const Case kCases[] = {
      {"/a/b", "b"},    {"/a/b/", "b"},   // trailing separator
      {"/a/b//", "b"},  {"/a/b/.", "b"},  // trailing "." component
      {"b.md", "b.md"}, {"./b", "b"},
      {"/", nullptr},  // a root has no name
      {"//", nullptr},  {"", nullptr},
      {".", nullptr},   {"/a/..", nullptr},  // ".." names no entry
      {"..", nullptr},  {"/a/.hidden", ".hidden"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const auto name = final_name(c.path);
    if (c.expected == nullptr) {
      // The streamed value is only evaluated when the expectation fails, which is when a name is
      // present, so the dereference never meets an empty optional.
      EXPECT_FALSE(name.has_value()) << *name;
    } else {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(*name, c.expected);
    }
  }
}

// Only the last component goes and the rest keeps its spelling, so doubled inner separators stay
// and "x/y/./out.md" gives "x/y"; "." has an empty parent while "/" and "" have none.
TEST(ParentText, DropsTheLastComponentAsWritten) {
  struct Case {
    const char* path;
    const char* expected;  // nullptr: no parent
  };
  const Case kCases[] = {
      {"/x/y/out.md", "/x/y"},
      {"out.md", ""},  // a bare name has an empty parent
      {"/out.md", "/"},
      {"./out.md", "."},
      {"x//y/out.md/", "x//y"},  // trailing separator ignored, inner doubles kept
      {"x/y/./out.md", "x/y"},
      {"/x/y/out.md/.", "/x/y"},
      {"/", nullptr},
      {"", nullptr},
      {".", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const auto parent = parent_text(c.path);
    if (c.expected == nullptr) {
      EXPECT_FALSE(parent.has_value()) << *parent;
    } else {
      ASSERT_TRUE(parent.has_value());
      EXPECT_EQ(*parent, c.expected);
    }
  }
}

TEST(DebugQuoted, EscapesBackslashesQuotesAndControls) {
  EXPECT_EQ(debug_quoted(""), "\"\"");
  EXPECT_EQ(debug_quoted("/tmp/missing"), "\"/tmp/missing\"");
  EXPECT_EQ(debug_quoted("C:\\Users\\a"), "\"C:\\\\Users\\\\a\"");
  EXPECT_EQ(debug_quoted("say \"hi\"'"), "\"say \\\"hi\\\"'\"");
  EXPECT_EQ(debug_quoted("a\tb\nc\x1b"), "\"a\\tb\\nc\\u{1b}\"");
  EXPECT_EQ(debug_quoted("Größe"), "\"Größe\"");
}

TEST(IsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(is_within("/w", "/w"));
  EXPECT_TRUE(is_within("/w/a/b", "/w"));
  EXPECT_TRUE(is_within("/w/a", "/w/"));
  EXPECT_FALSE(is_within("/w2", "/w"));
  EXPECT_FALSE(is_within("/w", "/w/a"));
  EXPECT_FALSE(is_within("/x/w", "/w"));
}

TEST(CopyTree, CopiesEverythingAndCollectsEveryFile) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src / ".git" / "objects");
  fs::create_directories(src / "empty");
  write_text(src / ".git" / "HEAD", "ref: main");
  write_text(src / ".git" / "objects" / "ab", std::string("\0\1\2", 3));
  write_text(src / "pic.png", std::string("\x89PNG\r\n\x1a\n", 8));
  write_text(src / ".hidden", "h");

  // Neither "out" nor "deep" exists yet, and copy_tree creates both.
  ASSERT_TRUE(copy_tree(src, dir.path() / "out" / "deep"));  // missing parents are made
  const fs::path out = dir.path() / "out" / "deep";
  EXPECT_EQ(read_text(out / ".git" / "objects" / "ab"), std::string("\0\1\2", 3));
  EXPECT_EQ(read_text(out / "pic.png"), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_TRUE(fs::is_directory(out / "empty"));

  auto files = collect_files(out);
  ASSERT_TRUE(files) << files.error();
  std::vector<std::string> sorted = files.value();
  // collect_files answers in listing order, which the filesystem decides, so the list is sorted
  // before comparing; the empty folder contributes nothing.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{(out / ".git/HEAD").string(), (out / ".git/objects/ab").string(),
                                              (out / ".hidden").string(), (out / "pic.png").string()}));
}

TEST(CopyTree, ALinkCycleIsSkippedAndTheCopyEnds) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src / "a" / "b");
  write_text(src / "a" / "b" / "n.md", "n");
  fs::create_directory_symlink(src, src / "a" / "b" / "to-root");  // back to the top
  fs::create_directory_symlink(src / "a", src / "a" / "b" / "to-a");
  fs::create_directories(src / "other");
  write_text(src / "other" / "o.md", "o");
  fs::create_directory_symlink(src / "other", src / "a" / "to-other");  // not a cycle: copied as a folder

  ASSERT_TRUE(copy_tree(src, dir.path() / "out"));
  const fs::path out = dir.path() / "out";
  EXPECT_EQ(read_text(out / "a" / "b" / "n.md"), "n");
  // Both links lead to folders already on the path being copied (src and src/a), so neither is
  // created in the target.
  EXPECT_FALSE(fs::exists(out / "a" / "b" / "to-root"));
  EXPECT_FALSE(fs::exists(out / "a" / "b" / "to-a"));
  EXPECT_EQ(read_text(out / "a" / "to-other" / "o.md"), "o");
  // A link to a folder off the current path is followed and arrives as a real folder holding a
  // copy of o.md.
  EXPECT_FALSE(fs::is_symlink(out / "a" / "to-other"));

  // The listing of the source, links and all, ends too.
  auto files = collect_files(src);
  ASSERT_TRUE(files) << files.error();
  // o.md is listed twice, once under other and once through a/to-other, while the two cycle links
  // add nothing.
  EXPECT_EQ(files.value().size(), 3u);  // n.md, other/o.md, a/to-other/o.md
}

TEST(CopyTree, ALinkIntoTheTargetIsNotFollowed) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  const fs::path dest = dir.path() / "dest";
  fs::create_directories(src);
  fs::create_directories(dest);
  write_text(src / "a.md", "a");
  fs::create_directory_symlink(dest, src / "to-dest");  // dest holds the copy being written

  ASSERT_TRUE(copy_tree(src, dest / "src"));
  EXPECT_EQ(read_text(dest / "src" / "a.md"), "a");
  EXPECT_TRUE(fs::is_directory(dest / "src" / "to-dest"));
  // to-dest leads to dest, so copying it reaches dest/src, the folder being written; that entry is
  // skipped and to-dest stays an empty real folder.
  EXPECT_FALSE(fs::exists(dest / "src" / "to-dest" / "src"));
}

TEST(CopyTree, FailuresNameTheStep) {
  TempDir dir;
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  fs::create_symlink(dir.path() / "nowhere", src / "dangling");
  Status copied = copy_tree(src, dir.path() / "out");
  ASSERT_FALSE(copied);
  // Links are followed, so a dangling one fails its copy with ENOENT and ends the whole copy.
  EXPECT_EQ(copied.error(), "Failed to copy file: No such file or directory (os error 2)");

  write_text(dir.path() / "file", "");
  copied = copy_tree(dir.path() / "out", dir.path() / "file" / "x");
  ASSERT_FALSE(copied);
  // A regular file cannot hold a folder. Only the step prefix is compared, since rfind at position
  // 0 tests for a prefix.
  EXPECT_EQ(copied.error().rfind("Failed to create destination directory: ", 0), 0u) << copied.error();

  auto files = collect_files(dir.path() / "missing");
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error(), "Failed to read directory: No such file or directory (os error 2)");
}

TEST(CopyFileWhole, CopyingAFileOntoItselfFailsWithoutEmptyingIt) {
  TempDir dir;
  write_text(dir.path() / "a.md", "keep me");
  // A set error_code converts to true, so this expects the copy to fail, and the file keeps its
  // text.
  EXPECT_TRUE(copy_file_whole(dir.path() / "a.md", dir.path() / "a.md"));
  EXPECT_EQ(read_text(dir.path() / "a.md"), "keep me");
}

}  // namespace
}  // namespace quorvel::commands
