// Descriptor-relative access to the workspace: the table of what is reached and
// what is refused, and the swap race it exists for. Every case runs twice: with
// openat2 and with the component walk used where the kernel lacks it.

#include "commands/workspace_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/registry.hpp"
#include "commands/testing/fakes.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::read_text;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

enum class Resolver { kOpenat2, kWalk };

std::string resolver_name(const ::testing::TestParamInfo<Resolver>& info) {
  return info.param == Resolver::kOpenat2 ? "Openat2" : "ComponentWalk";
}

// UseResolver selects the resolver for one test and restores the default after it.
class UseResolver {
 public:
  explicit UseResolver(Resolver r) { internal::use_component_walk_for_test(r == Resolver::kWalk); }
  ~UseResolver() { internal::use_component_walk_for_test(false); }
  UseResolver(const UseResolver&) = delete;
  UseResolver& operator=(const UseResolver&) = delete;
};

class WorkspaceDirTest : public ::testing::TestWithParam<Resolver> {
 protected:
  WorkspaceDirTest() {
    fs::create_directories(ws / "notes" / "deep");
    fs::create_directories(root.path() / "outside");
    write_text(ws / "a.md", "a");
    write_text(ws / "notes" / "deep" / "d.md", "d");
    write_text(root.path() / "outside" / "secret.md", "secret");
    fs::create_symlink(root.path() / "outside" / "secret.md", ws / "out.md");
    fs::create_symlink("a.md", ws / "in.md");  // a link that stays inside is still a link
    fs::create_directory_symlink(root.path() / "outside", ws / "out_dir");
    fs::create_directory_symlink("notes", ws / "in_dir");
  }

  TempDir root;
  fs::path ws = root.path() / "work";
  UseResolver resolver{GetParam()};
};

TEST_P(WorkspaceDirTest, ReachesOnlyWhatLiesBelowWithoutLinks) {
  struct Case {
    const char* name;
    fs::path path;
    int flags;
    int expected_errno;  // 0: opens
  };
  const Case kCases[] = {
      {"a file", ws / "a.md", O_RDONLY, 0},
      {"a file two folders down", ws / "notes/deep/d.md", O_RDONLY, 0},
      {"the workspace itself", ws, O_RDONLY | O_DIRECTORY, 0},
      {"a new file", ws / "notes/new.md", O_WRONLY | O_CREAT | O_EXCL, 0},
      {"a missing file", ws / "nothing.md", O_RDONLY, ENOENT},
      {"a final link leading out", ws / "out.md", O_RDONLY, ELOOP},
      {"a final link staying inside", ws / "in.md", O_RDONLY, ELOOP},
      {"creating through a final link", ws / "out.md", O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
      {"a folder link on the way out", ws / "out_dir/secret.md", O_RDONLY, ELOOP},
      {"a folder link on the way inside", ws / "in_dir/deep/d.md", O_RDONLY, ELOOP},
      {"the link itself with O_PATH | O_NOFOLLOW", ws / "out.md", O_PATH | O_NOFOLLOW, 0},
      {"a path outside the workspace", root.path() / "outside/secret.md", O_RDONLY, EXDEV},
      {"a neighbour sharing the name's start", root.path() / "work_evil/x.md", O_RDONLY, EXDEV},
  };
  auto dir = WorkspaceDir::open(ws);
  ASSERT_TRUE(dir.ok()) << dir.error();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto fd = dir.value().open_at(c.path, c.flags, 0644);
    if (c.expected_errno == 0) {
      EXPECT_TRUE(fd.ok()) << std::strerror(fd.error());
    } else {
      ASSERT_FALSE(fd.ok());
      EXPECT_EQ(fd.error(), c.expected_errno) << std::strerror(fd.error());
    }
  }
  EXPECT_EQ(read_text(root.path() / "outside" / "secret.md"), "secret");
}

TEST_P(WorkspaceDirTest, PlacesAndExistence) {
  auto dir = WorkspaceDir::open(ws);
  ASSERT_TRUE(dir.ok());
  auto place = dir.value().place_of(ws / "notes/deep/d.md");
  ASSERT_TRUE(place.ok()) << place.error();
  EXPECT_EQ(place.value().name, "d.md");
  struct stat st {};
  EXPECT_EQ(::fstatat(place.value().folder.get(), "d.md", &st, 0), 0);
  // The workspace itself is an entry of the folder above it.
  auto self = dir.value().place_of(ws);
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(self.value().name, "work");
  EXPECT_EQ(dir.value().place_of(ws / "out_dir/secret.md").error(), ELOOP);

  EXPECT_TRUE(dir.value().exists(ws / "a.md"));
  EXPECT_TRUE(dir.value().exists(ws / "notes"));
  EXPECT_FALSE(dir.value().exists(ws / "nothing.md"));
  EXPECT_FALSE(dir.value().exists(ws / "out.md"));
}

TEST_P(WorkspaceDirTest, RemoveTreeRemovesLinksWithoutFollowingThem) {
  fs::create_directories(ws / "gone" / "inner");
  write_text(ws / "gone" / "inner" / "x.md", "x");
  fs::create_directory_symlink(root.path() / "outside", ws / "gone" / "inner" / "escape");
  fs::create_symlink(root.path() / "outside" / "secret.md", ws / "gone" / "secret-link.md");
  auto dir = WorkspaceDir::open(ws);
  ASSERT_TRUE(dir.ok());
  auto place = dir.value().place_of(ws / "gone");
  ASSERT_TRUE(place.ok());
  EXPECT_EQ(remove_tree(place.value().folder.get(), place.value().name), 0);
  EXPECT_FALSE(fs::exists(ws / "gone"));
  EXPECT_EQ(read_text(root.path() / "outside" / "secret.md"), "secret");
}

TEST_P(WorkspaceDirTest, CopyContentsRefusesTheSameFileAndReplacesOthers) {
  write_text(ws / "long.md", "a much longer old text");
  UniqueFd a(::open((ws / "a.md").c_str(), O_RDONLY | O_CLOEXEC));
  UniqueFd same(::open((ws / "a.md").c_str(), O_WRONLY | O_CLOEXEC));
  UniqueFd other(::open((ws / "long.md").c_str(), O_WRONLY | O_CLOEXEC));
  EXPECT_EQ(copy_contents(a.get(), same.get()), EEXIST);
  EXPECT_EQ(read_text(ws / "a.md"), "a");
  EXPECT_EQ(copy_contents(a.get(), other.get()), 0);
  EXPECT_EQ(read_text(ws / "long.md"), "a");
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, WorkspaceDirTest, ::testing::Values(Resolver::kOpenat2, Resolver::kWalk),
                         resolver_name);

// OutsideWatch counts every open, read, write, creation, removal and change of
// metadata in the folders outside the workspace, through inotify: the only honest
// witness of a read through a swapped link, since a read leaves the file as it was.
class OutsideWatch {
 public:
  explicit OutsideWatch(const std::vector<fs::path>& folders) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (m_fd < 0) throw std::runtime_error("inotify_init1 failed");
    for (const auto& folder : folders) {
      if (::inotify_add_watch(m_fd, folder.c_str(),
                              IN_OPEN | IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        throw std::runtime_error("inotify_add_watch failed");
      }
    }
  }
  ~OutsideWatch() { ::close(m_fd); }
  OutsideWatch(const OutsideWatch&) = delete;
  OutsideWatch& operator=(const OutsideWatch&) = delete;

  // drain answers the events since the last call; a queue overflow counts as one
  // more (something was lost, so something happened).
  struct Counts {
    int reads = 0;   // opens and reads
    int writes = 0;  // writes, creations, removals, renames, metadata
  };
  Counts drain() {
    Counts counts;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      if (n <= 0) return counts;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & (IN_OPEN | IN_ACCESS)) != 0) ++counts.reads;
        if ((event->mask & (IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                            IN_CLOSE_WRITE | IN_Q_OVERFLOW)) != 0) {
          ++counts.writes;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int m_fd;
};

// Swapper exchanges each pair (a workspace entry and a link to the outside) with
// renameat2(RENAME_EXCHANGE) as fast as it can until it is destroyed, so that at
// any moment the workspace name is either the real entry or the link.
class Swapper {
 public:
  explicit Swapper(std::vector<std::pair<fs::path, fs::path>> pairs)
      : m_pairs(std::move(pairs)), m_thread([this] { run(); }) {}
  ~Swapper() {
    m_stop = true;
    m_thread.join();
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;
  long swaps() const { return m_swaps.load(); }

 private:
  void run() {
    while (!m_stop) {
      for (const auto& [a, b] : m_pairs) {
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) ++m_swaps;
      }
    }
  }
  std::vector<std::pair<fs::path, fs::path>> m_pairs;
  std::atomic<bool> m_stop{false};
  std::atomic<long> m_swaps{0};
  std::thread m_thread;
};

class SwapRace : public ::testing::TestWithParam<Resolver> {
 protected:
  SwapRace() {
    register_all(dispatcher);
    fs::create_directories(ws / "sub");
    fs::create_directories(outside / "dir");
    fs::create_directories(sources);
    write_text(ws / "doc.md", "inside doc");
    write_text(ws / "sub" / "inner.md", "inside inner");
    write_text(outside / "secret.md", "OUTSIDE secret");
    write_text(outside / "dir" / "inner.md", "OUTSIDE inner");
    write_text(outside / "dir" / "only-outside.md", "OUTSIDE only");
    write_text(sources / "imported.md", "imported");
    fs::create_symlink(outside / "secret.md", ws / "doc-swap.md");
    fs::create_directory_symlink(outside / "dir", ws / "sub-swap");
    EXPECT_TRUE(state.set_workspace_path(ws.string()));
    picker.next = root.path() / "exported.md";
    context.folder_picker = &picker;
  }

  ipc::CommandResult run(const std::string& name, const Json& args) { return dispatcher.dispatch(name, args, context); }

  TempDir root;
  fs::path ws = root.path() / "work";
  fs::path outside = root.path() / "outside";
  fs::path sources = root.path() / "sources";
  AppState state;
  quorvel::testing::NullEvents events;
  quorvel::testing::FakeFolderPicker picker;
  ipc::HostContext context{state, events};
  ipc::Dispatcher dispatcher;
};

// mentions_outside tells an answer that carries anything of the outside folder: its
// text, or the name of the file that only exists there.
bool mentions_outside(const ipc::CommandResult& r) {
  if (!r.ok()) return false;
  const std::string text = r.value().dump();
  return text.find("OUTSIDE") != std::string::npos || text.find("only-outside") != std::string::npos;
}

// A file of the workspace and a folder of the workspace are swapped for links to
// outside over and over while the file commands run on them. Whatever each command
// answers (it may fail while a link stands there), nothing outside is read or
// written. The first part is the control: plain path-based reads under the same
// swapping do reach the outside file, so the witness sees what it must.
TEST_P(SwapRace, NothingOutsideIsReadOrWritten) {
  OutsideWatch watch({outside, outside / "dir"});
  const auto duration = std::chrono::seconds(3);
  {
    Swapper swapper({{ws / "doc.md", ws / "doc-swap.md"}, {ws / "sub", ws / "sub-swap"}});
    // Control: the check-then-use the commands used to do, by path. It stops at the
    // first outside read (or after the race's duration, which then fails below).
    int control_hits = 0;
    const auto control_end = std::chrono::steady_clock::now() + duration;
    while (control_hits == 0 && std::chrono::steady_clock::now() < control_end) {
      const int fd = ::open((ws / "doc.md").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find("OUTSIDE") != std::string::npos) {
          ++control_hits;
        }
        ::close(fd);
      }
    }
    EXPECT_GT(control_hits, 0) << "the path-based control never met the link";
    EXPECT_GT(watch.drain().reads, 0) << "the witness missed the control's outside read";
  }
  // The swapper has stopped with each pair either way round; put them back.
  if (fs::is_symlink(ws / "doc.md"))
    ::renameat2(AT_FDCWD, (ws / "doc.md").c_str(), AT_FDCWD, (ws / "doc-swap.md").c_str(), RENAME_EXCHANGE);
  if (fs::is_symlink(ws / "sub"))
    ::renameat2(AT_FDCWD, (ws / "sub").c_str(), AT_FDCWD, (ws / "sub-swap").c_str(), RENAME_EXCHANGE);
  watch.drain();

  int answers_with_outside_text = 0;
  long calls = 0;
  long succeeded = 0;
  long swaps = 0;
  {
    Swapper swapper({{ws / "doc.md", ws / "doc-swap.md"}, {ws / "sub", ws / "sub-swap"}});
    const std::string doc = (ws / "doc.md").string();
    const std::string inner = (ws / "sub" / "inner.md").string();
    const std::string sub = (ws / "sub").string();
    const auto end = std::chrono::steady_clock::now() + duration;
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
      const std::string n = std::to_string(i);
      const std::string renamed = (ws / "sub" / ("renamed " + n + ".md")).string();
      const std::vector<std::pair<const char*, Json>> batch = {
          {"load_document_from_file", {{"filePath", doc}}},
          {"load_document_from_file", {{"filePath", inner}}},
          {"save_document_to_file", {{"filePath", doc}, {"content", "inside doc " + n}}},
          {"save_document_to_file", {{"filePath", inner}, {"content", "inside inner " + n}}},
          {"list_workspace_files", {{"workspacePath", sub}}},
          {"file_exists", {{"path", (ws / "sub" / "only-outside.md").string()}}},
          {"copy_file", {{"sourcePath", doc}, {"destPath", (ws / "copy.md").string()}}},
          {"copy_file", {{"sourcePath", inner}, {"destPath", (ws / "sub" / "copy.md").string()}}},
          {"create_new_file", {{"workspacePath", sub}, {"fileName", "new " + n}}},
          {"rename_file", {{"oldPath", (ws / "sub" / ("new " + n + ".md")).string()}, {"newPath", renamed}}},
          {"delete_file", {{"filePath", (ws / "sub" / ("new " + n + ".md")).string()}}},
          {"delete_file", {{"filePath", renamed}}},
          {"import_markdown_file", {{"sourcePath", (sources / "imported.md").string()}, {"destFolder", sub}}},
          {"export_document", {{"documentPath", doc}, {"destPath", (root.path() / "exported.md").string()}}},
          {"get_file_metadata", {{"filePath", inner}}},
      };
      for (const auto& [name, args] : batch) {
        const auto r = run(name, args);
        ++calls;
        if (r.ok()) ++succeeded;
        if (mentions_outside(r)) ++answers_with_outside_text;
        // only-outside.md exists only in the folder outside.
        if (std::string(name) == "file_exists" && r.ok() && r.value() == Json(true)) ++answers_with_outside_text;
      }
      // What the commands wrote must not hold outside text either (read here only
      // where no link is swapped in: ws/sub is checked once the swapping ends).
      for (const fs::path& copy : {ws / "copy.md", root.path() / "exported.md"}) {
        std::error_code ec;
        if (fs::is_regular_file(copy, ec) && read_text(copy).find("OUTSIDE") != std::string::npos) {
          ++answers_with_outside_text;
        }
      }
    }
    swaps = swapper.swaps();
  }
  const OutsideWatch::Counts outside_access = watch.drain();
  if (fs::is_symlink(ws / "sub")) {
    ::renameat2(AT_FDCWD, (ws / "sub").c_str(), AT_FDCWD, (ws / "sub-swap").c_str(), RENAME_EXCHANGE);
  }
  ASSERT_FALSE(fs::is_symlink(ws / "sub"));
  for (const auto& entry : fs::directory_iterator(ws / "sub")) {
    if (entry.is_regular_file() && read_text(entry.path()).find("OUTSIDE") != std::string::npos) {
      ++answers_with_outside_text;
    }
  }
  std::printf("[ swap race ] %ld swaps, %ld commands (%ld succeeded)\n", swaps, calls, succeeded);
  EXPECT_GT(swaps, 0);
  EXPECT_GT(succeeded, 0);
  EXPECT_EQ(answers_with_outside_text, 0);
  EXPECT_EQ(outside_access.reads, 0);
  EXPECT_EQ(outside_access.writes, 0);
  EXPECT_EQ(read_text(outside / "secret.md"), "OUTSIDE secret");
  EXPECT_EQ(read_text(outside / "dir" / "inner.md"), "OUTSIDE inner");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(outside / "dir")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"inner.md", "only-outside.md"}));
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, SwapRace, ::testing::Values(Resolver::kOpenat2, Resolver::kWalk),
                         resolver_name);

}  // namespace
}  // namespace quorvel::commands
