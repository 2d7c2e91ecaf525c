// The document file commands and the first-generation configuration commands,
// driven through the dispatcher on a real temporary workspace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/file_listing.hpp"
#include "commands/registry.hpp"
#include "commands/testing/fakes.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/app_state.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::read_text;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// Each test gets a fresh fixture: a temporary root holding the workspace folder `work`, and a
// sibling `outside` folder with `secret.md` as the target that must stay unreachable. The
// dispatcher has the file-operation and workspace commands registered. No workspace is picked
// until a test calls pick, so guarded commands fail until then.
class FileOperationsTest : public ::testing::Test {
 protected:
  // The fake picker is primed with the workspace, so select_workspace_folder picks it without a
  // dialog. The known-folders fake points the configuration folder under the temporary root, so
  // config tests never reach the user's real directory. That folder is not created here, which
  // lets tests check that loading does not create it.
  FileOperationsTest() {
    register_file_operations(dispatcher);
    register_workspace(dispatcher);
    fs::create_directories(ws / "notes");
    fs::create_directories(root.path() / "outside");
    write_text(root.path() / "outside" / "secret.md", "secret");
    picker.next = ws;
    context.folder_picker = &picker;
    context.known_folders = &folders;
    folders.config_folder = root.path() / "config";
  }

  // pick selects the workspace through the (fake) folder dialog, as the page does.
  void pick() {
    const auto r = run("select_workspace_folder", Json::object());
    ASSERT_TRUE(r.ok()) << r.error();
    // Draining the recorder drops the selection's log line, so each test's log expectations see
    // only the lines its own commands produce.
    logs.take();
  }

  // Every command goes through the dispatcher with the shared context, so argument parsing and the
  // missing-key messages are exercised along with the handlers.
  ipc::CommandResult run(const std::string& name, const Json& args) { return dispatcher.dispatch(name, args, context); }

  // ok runs a command that must succeed and answers its JSON text.
  std::string ok(const std::string& name, const Json& args) {
    const auto r = run(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error();
    // On failure the expectation has already recorded the command name and error. The empty string
    // makes the caller's comparison fail too, instead of reading a value that is not there.
    return r.ok() ? r.value().dump() : "";
  }

  // error runs a command that must fail and answers its error text.
  std::string error(const std::string& name, const Json& args) {
    const auto r = run(name, args);
    // A command that unexpectedly succeeds has its JSON answer shown in the failure. Returning an
    // empty string makes any expected error text mismatch.
    EXPECT_FALSE(r.ok()) << name << " answered " << (r.ok() ? r.value().dump() : "");
    return r.ok() ? "" : r.error();
  }

  // Builds the absolute path text for a name under the workspace; for example, p("notes/one.md")
  // gives the root, then /work/notes/one.md, the same form the commands echo back.
  std::string p(const std::string& relative) const { return (ws / relative).string(); }
  std::string outside_text(const std::string& path) const {
    // The access-denied text quotes the path exactly as passed, so for a link it names the link,
    // not its target, and the workspace exactly as picked.
    return "Access denied: path '" + path + "' is outside workspace '" + wss + "'";
  }

  // Declaration order matters: ws, wss and secret are computed from root, and context binds to
  // state and events, so these must stay declared after the members they use.
  TempDir root;
  fs::path ws = root.path() / "work";
  std::string wss = ws.string();
  std::string secret = (root.path() / "outside" / "secret.md").string();
  // state holds the picked workspace path; tests read it back with get_workspace_path to see what
  // selection stored.
  AppState state;
  quorvel::testing::NullEvents events;
  quorvel::testing::FakeFolderPicker picker;
  quorvel::testing::FakeKnownFolders folders;
  ipc::HostContext context{state, events};
  ipc::Dispatcher dispatcher;
  // Recorded lines read as level, target and message, and tests compare them whole. take hands
  // back what was recorded and empties the recorder, which the repeated take calls rely on.
  quorvel::testing::LogRecorder logs;
};

// Log target carried by every file-operation and workspace-config line checked below.
constexpr const char* kOps = "app_lib::commands::file_operations";

// Before any workspace is picked, each listed command fails with the same message whatever its
// other arguments are.
TEST_F(FileOperationsTest, EveryGuardedCommandNeedsAPickedWorkspace) {
  const std::pair<const char*, Json> calls[] = {
      {"list_workspace_files", {{"workspacePath", wss}}},
      {"save_document_to_file", {{"filePath", p("a.md")}, {"content", "x"}}},
      {"load_document_from_file", {{"filePath", p("a.md")}}},
      {"create_new_file", {{"workspacePath", wss}, {"fileName", "a"}}},
      {"delete_file", {{"filePath", p("a.md")}}},
      {"rename_file", {{"oldPath", p("a.md")}, {"newPath", p("b.md")}}},
      {"rename_directory", {{"oldPath", p("notes")}, {"newPath", p("n2")}}},
      {"delete_directory", {{"path", p("notes")}, {"recursive", true}}},
      {"copy_file", {{"sourcePath", p("a.md")}, {"destPath", p("b.md")}}},
      {"move_file", {{"sourcePath", p("a.md")}, {"destPath", p("b.md")}}},
      {"file_exists", {{"path", p("a.md")}}},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    // SCOPED_TRACE names the command in any failure, so the eleven cases in the loop stay
    // distinguishable.
    EXPECT_EQ(error(name, args), "No workspace configured");
  }
  // The refused save must not have written a.md.
  EXPECT_FALSE(fs::exists(ws / "a.md"));
}

// Selection stores the picker's path text unchanged and answers it. A cancelled dialog, a missing
// picker and a poisoned state each then fail with their own message.
TEST_F(FileOperationsTest, SelectWorkspaceFolderStoresThePathAsPicked) {
  // Not canonicalized: the trailing separator stays.
  picker.next = fs::path(wss + "/");
  EXPECT_EQ(ok("select_workspace_folder", Json::object()), Json(wss + "/").dump());
  // The dialog is opened exactly once, with this title.
  EXPECT_EQ(picker.titles, std::vector<std::string>{"Select Workspace Folder"});
  EXPECT_EQ(state.get_workspace_path().value(), wss + "/");
  const auto lines = logs.take();
  // The selection line is searched for among all recorded lines rather than checked by position.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("info ") + kOps + " 📂 Workspace selected: " + wss + "/"),
            lines.end());

  // With no path queued, the fake picker returns nothing, as a cancelled dialog would.
  picker.next.reset();
  EXPECT_EQ(error("select_workspace_folder", Json::object()), "No folder selected");
  EXPECT_EQ(state.get_workspace_path().value(), wss + "/");  // the earlier choice stays

  context.folder_picker = nullptr;
  EXPECT_EQ(error("select_workspace_folder", Json::object()), "No folder picker available");

  context.folder_picker = &picker;
  picker.next = fs::path(wss);
  // With the state poisoned through poison_for_test, storing the pick fails and the lock error
  // text is passed through.
  state.poison_for_test(true, false);
  EXPECT_EQ(error("select_workspace_folder", Json::object()),
            "Failed to lock workspace path: a previous holder of the lock failed while holding it");
}

// A folder name that is not valid UTF-8 is still accepted. The answer carries the name with the
// bad byte replaced, not an error.
TEST_F(FileOperationsTest, SelectWorkspaceFolderReplacesInvalidBytes) {
  const fs::path odd = root.path() / "bad\xFFname";
  fs::create_directories(odd);
  picker.next = odd;
  const std::string expected = root.str() + "/bad\xEF\xBF\xBDname";
  EXPECT_EQ(ok("select_workspace_folder", Json::object()), Json(expected).dump());
}

TEST_F(FileOperationsTest, ListWorkspaceFilesShapeFilterAndOrder) {
  pick();
  // With only the fixture's notes folder present, the answer is compared as exact text. This pins
  // the key order, size 0 for a folder, and the modified token computed from the folder's own
  // lstat time.
  EXPECT_EQ(ok("list_workspace_files", {{"workspacePath", wss}}), R"([{"name":"notes","path":")" + p("notes") +
                                                                      R"(","size":0,"modified":")" + modified_text([&] {
                                                                        struct stat st {};
                                                                        ::lstat(p("notes").c_str(), &st);
                                                                        return st.st_mtim;
                                                                      }()) +
                                                                      R"(","is_directory":true}])");
  write_text(ws / "a.md", "aaa");
  write_text(ws / "B.md", "b");
  // Only a lower-case .md suffix makes a file listable; c.MD, x.txt and a name starting with a dot
  // are left out.
  write_text(ws / "c.MD", "not listed: upper-case extension");
  write_text(ws / "x.txt", "not listed");
  write_text(ws / ".hidden.md", "not listed: hidden");
  // .git starts with a dot and is left out like hidden files; Zed exists to check the
  // case-insensitive order below.
  fs::create_directories(ws / ".git");
  fs::create_directories(ws / "Zed");
  fs::create_directory_symlink(ws / "notes", ws / "linked");     // a link to a folder is a file: skipped
  fs::create_directory_symlink(ws / "notes", ws / "linked.md");  // ...and listed as a file when named .md

  const auto r = run("list_workspace_files", {{"workspacePath", wss}});
  ASSERT_TRUE(r.ok()) << r.error();
  std::vector<std::string> names;
  // Each entry must have exactly these five keys in this order, and a path equal to the listed
  // folder joined with its name.
  for (const auto& entry : r.value()) {
    names.push_back(entry["name"].get<std::string>());
    std::vector<std::string> keys;
    for (const auto& item : entry.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "size", "modified", "is_directory"}));
    EXPECT_EQ(entry["path"], p(names.back()));
  }
  // Folders come first, then files, each ordered without regard to case. So notes precedes Zed
  // although byte order would put Z first, and the files run a.md, B.md, linked.md. The link named
  // linked is absent.
  EXPECT_EQ(names, (std::vector<std::string>{"notes", "Zed", "a.md", "B.md", "linked.md"}));
  // Index 2 is a.md, whose three bytes give size 3; index 4 is the link named linked.md, reported
  // as not a directory.
  EXPECT_EQ(r.value()[2]["size"], 3);
  EXPECT_EQ(r.value()[4]["is_directory"], false);

  // A sub-folder may be listed; a trailing separator is not doubled in `path`.
  write_text(ws / "notes" / "inner.md", "i");
  // Listing a sub-folder given with a trailing separator yields only inner.md, with a single
  // separator in its path.
  const auto sub = run("list_workspace_files", {{"workspacePath", p("notes") + "/"}});
  ASSERT_TRUE(sub.ok()) << sub.error();
  ASSERT_EQ(sub.value().size(), 1u);
  EXPECT_EQ(sub.value()[0]["path"], p("notes/inner.md"));
}

// Sets an exact modification time and checks the token: 1704067200 + 11644473600 = 13348540800
// seconds, times 10,000,000, plus 123456700 / 100 = 1234567, gives 133485408001234567.
TEST_F(FileOperationsTest, ListWorkspaceFilesModifiedIsIntervalsSince1601) {
  pick();
  write_text(ws / "t.md", "t");
  // 2024-01-01T00:00:00.1234567Z
  const struct timespec times[2] = {{1704067200, 123456700}, {1704067200, 123456700}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p("t.md").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  const auto r = run("list_workspace_files", {{"workspacePath", wss}});
  ASSERT_TRUE(r.ok()) << r.error();
  // Index 1, because the notes folder is listed before the file.
  EXPECT_EQ(r.value()[1]["modified"], "SystemTime { intervals: 133485408001234567 }");
}

TEST_F(FileOperationsTest, ListWorkspaceFilesErrors) {
  pick();
  // A folder that does not exist fails as invalid and logs nothing, as the single recorded line
  // below shows.
  EXPECT_EQ(error("list_workspace_files", {{"workspacePath", p("missing")}}), "Invalid workspace path");
  EXPECT_EQ(error("list_workspace_files", {{"workspacePath", root.str() + "/outside"}}),
            "Access denied: path outside workspace");
  const auto lines = logs.take();
  // Only the outside attempt is logged, as a warning naming the requested path.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::string("warn ") + kOps + " ⚠️ Attempted to list files outside workspace: " + root.str() +
                          "/outside");
  // A neighbour whose name starts with the workspace's is still outside.
  fs::create_directories(root.path() / "work_evil");
  // Containment is not a text-prefix match: work_evil is refused even though its text starts with
  // the workspace's.
  EXPECT_EQ(error("list_workspace_files", {{"workspacePath", root.str() + "/work_evil"}}),
            "Access denied: path outside workspace");
  // Once the picked workspace is removed, listing an existing folder fails on the configured root
  // rather than on the requested path.
  fs::remove_all(ws);
  fs::create_directories(root.path() / "elsewhere");
  EXPECT_EQ(error("list_workspace_files", {{"workspacePath", root.str() + "/elsewhere"}}),
            "Invalid configured workspace");
}

TEST_F(FileOperationsTest, SaveAndLoadDocument) {
  pick();
  // A successful save answers JSON null and writes the content byte for byte, non-ASCII text
  // included.
  EXPECT_EQ(ok("save_document_to_file", {{"filePath", p("notes/one.md")}, {"content", "# One\n\nüñí ✅"}}), "null");
  EXPECT_EQ(read_text(ws / "notes/one.md"), "# One\n\nüñí ✅");
  // Exactly one info line is logged per save.
  EXPECT_EQ(logs.take(),
            std::vector<std::string>{std::string("info ") + kOps + " 💾 Saved document: " + p("notes/one.md")});
  // Replaces the whole file.
  EXPECT_EQ(ok("save_document_to_file", {{"filePath", p("notes/one.md")}, {"content", "x"}}), "null");
  EXPECT_EQ(read_text(ws / "notes/one.md"), "x");
  // ".md" is added when missing, and only the lower-case suffix counts.
  EXPECT_EQ(ok("save_document_to_file", {{"filePath", p("two")}, {"content", "2"}}), "null");
  // The path given as two was saved as two.md.
  EXPECT_EQ(read_text(ws / "two.md"), "2");
  // Three.MD is not taken as markdown, so .md is appended and the file becomes Three.MD.md.
  EXPECT_EQ(ok("save_document_to_file", {{"filePath", p("Three.MD")}, {"content", "3"}}), "null");
  EXPECT_EQ(read_text(ws / "Three.MD.md"), "3");
  // Drains the save lines so the load log below is checked on its own.
  logs.take();

  EXPECT_EQ(ok("load_document_from_file", {{"filePath", p("notes/one.md")}}), Json("x").dump());
  EXPECT_EQ(logs.take(),
            std::vector<std::string>{std::string("info ") + kOps + " 📄 Loaded document: " + p("notes/one.md")});
  // Any file inside the workspace may be read.
  write_text(ws / "plain.txt", "plain");
  // Loading has no extension rule, unlike saving and deleting.
  EXPECT_EQ(ok("load_document_from_file", {{"filePath", p("plain.txt")}}), Json("plain").dump());
}

TEST_F(FileOperationsTest, SaveAndLoadErrors) {
  pick();
  // Writing outside the workspace is refused, and secret.md keeps its content.
  EXPECT_EQ(error("save_document_to_file", {{"filePath", secret}, {"content", "pwned"}}),
            "Security error: " + outside_text(secret));
  EXPECT_EQ(read_text(secret), "secret");
  // The parent folder must already exist; save does not create folders.
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("missing/a.md")}, {"content", "x"}}),
            "Security error: Invalid path '" + p("missing/a.md") + "': Parent directory does not exist");
  // A path containing .. is refused by its pattern, with a different message than a plain outside
  // path.
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("notes/../../outside/secret.md")}, {"content", "x"}}),
            "Security error: Invalid path pattern '" + p("notes/../../outside/secret.md") +
                "': Path contains directory traversal patterns");
  // A folder named like a document passes the guards, so the failure comes from the system and is
  // reported with the OS error text.
  fs::create_directories(ws / "folder.md");
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("folder.md")}, {"content", "x"}}),
            "Failed to save file: Is a directory (os error 21)");
  // A link inside the workspace cannot carry a write outside it.
  fs::create_symlink(secret, ws / "link.md");
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("link.md")}, {"content", "pwned"}}),
            "Security error: " + outside_text(p("link.md")));
  // A dangling link is refused as well, and its missing target outside is not created.
  fs::create_symlink(root.path() / "outside" / "new.md", ws / "dangling.md");
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("dangling.md")}, {"content", "pwned"}}),
            "Security error: " + outside_text(p("dangling.md")));
  EXPECT_FALSE(fs::exists(root.path() / "outside" / "new.md"));

  EXPECT_EQ(error("load_document_from_file", {{"filePath", secret}}), "Security error: " + outside_text(secret));
  EXPECT_EQ(error("load_document_from_file", {{"filePath", p("link.md")}}),
            "Security error: " + outside_text(p("link.md")));
  // A missing file is reported as a read failure, not a security error.
  EXPECT_EQ(error("load_document_from_file", {{"filePath", p("nothing.md")}}),
            "Failed to read file: No such file or directory (os error 2)");
  // Content that is not valid UTF-8 cannot be returned as text, so the load fails.
  write_text(ws / "binary.md", "ok\xFF\xFE");
  EXPECT_EQ(error("load_document_from_file", {{"filePath", p("binary.md")}}),
            "Failed to read file: stream did not contain valid UTF-8");
  // Argument parsing names the missing key and the command before any handler runs.
  EXPECT_EQ(error("save_document_to_file", {{"filePath", p("a.md")}}),
            "invalid args `content` for command `save_document_to_file`: command save_document_to_file missing "
            "required key content");
}

TEST_F(FileOperationsTest, CreateNewFile) {
  pick();
  // The ? is replaced with an underscore. The answer is the new file's path, and the file starts
  // with a heading made from the cleaned name.
  EXPECT_EQ(ok("create_new_file", {{"workspacePath", wss}, {"fileName", "What?"}}), Json(p("What_.md")).dump());
  EXPECT_EQ(read_text(ws / "What_.md"), "# What_\n\nStart writing...");
  EXPECT_EQ(logs.take(),
            std::vector<std::string>{std::string("info ") + kOps + " ✨ Created new file: " + p("What_.md")});
  // Creating the same name again fails and leaves the first file untouched.
  EXPECT_EQ(error("create_new_file", {{"workspacePath", wss}, {"fileName", "What?"}}), "File already exists");
  EXPECT_EQ(read_text(ws / "What_.md"), "# What_\n\nStart writing...");

  // The name " .. " falls back to unnamed for both the file and its heading.
  EXPECT_EQ(ok("create_new_file", {{"workspacePath", wss}, {"fileName", " .. "}}), Json(p("unnamed.md")).dump());
  EXPECT_EQ(read_text(ws / "unnamed.md"), "# unnamed\n\nStart writing...");
  // Every ".md" leaves the title, not only the last one.
  EXPECT_EQ(ok("create_new_file", {{"workspacePath", p("notes")}, {"fileName", "a.md b"}}),
            Json(p("notes/a.md b.md")).dump());
  // The name a.md b becomes the file a.md b.md, while its heading has every .md removed, giving a
  // b.
  EXPECT_EQ(read_text(ws / "notes/a.md b.md"), "# a b\n\nStart writing...");
  // The folder is resolved: a trailing separator does not show in the answer.
  EXPECT_EQ(ok("create_new_file", {{"workspacePath", wss + "/"}, {"fileName", "Done.md"}}), Json(p("Done.md")).dump());

  // A target folder outside the workspace is refused.
  EXPECT_EQ(error("create_new_file", {{"workspacePath", root.str() + "/outside"}, {"fileName", "x"}}),
            "Security error: " + outside_text(root.str() + "/outside"));
  // The target must be an existing directory: a missing path and a file get the same message.
  EXPECT_EQ(error("create_new_file", {{"workspacePath", p("missing")}, {"fileName", "x"}}),
            "Security error: Invalid path '" + p("missing") + "': Path is not a directory or does not exist");
  EXPECT_EQ(error("create_new_file", {{"workspacePath", p("What_.md")}, {"fileName", "x"}}),
            "Security error: Invalid path '" + p("What_.md") + "': Path is not a directory or does not exist");
  // An existing link, even a dangling one, is never followed.
  fs::create_symlink(root.path() / "outside" / "made.md", ws / "trap.md");
  // trap becomes trap.md, which already exists as a link, so creation fails and the link's target
  // is not created.
  EXPECT_EQ(error("create_new_file", {{"workspacePath", wss}, {"fileName", "trap"}}), "File already exists");
  EXPECT_FALSE(fs::exists(root.path() / "outside" / "made.md"));
}

TEST_F(FileOperationsTest, DeleteFile) {
  pick();
  write_text(ws / "gone.md", "x");
  write_text(ws / "notes.txt", "x");
  write_text(ws / "Makefile", "x");
  write_text(ws / "UPPER.MD", "x");
  // Deleting answers null, removes the file and logs one info line.
  EXPECT_EQ(ok("delete_file", {{"filePath", p("gone.md")}}), "null");
  EXPECT_FALSE(fs::exists(ws / "gone.md"));
  EXPECT_EQ(logs.take(),
            std::vector<std::string>{std::string("info ") + kOps + " 🗑️ Deleted file: " + p("gone.md")});
  // Only a lower-case .md extension may be deleted; UPPER.MD is refused like .txt, and a name with
  // no extension gets its own message.
  EXPECT_EQ(error("delete_file", {{"filePath", p("notes.txt")}}), "Can only delete markdown (.md) files");
  EXPECT_EQ(error("delete_file", {{"filePath", p("UPPER.MD")}}), "Can only delete markdown (.md) files");
  EXPECT_EQ(error("delete_file", {{"filePath", p("Makefile")}}), "File has no extension - cannot delete");
  // Deleting a file that is already gone fails with the OS error.
  EXPECT_EQ(error("delete_file", {{"filePath", p("gone.md")}}),
            "Failed to delete file: No such file or directory (os error 2)");
  // An outside path is refused; every refused file is still present afterwards.
  EXPECT_EQ(error("delete_file", {{"filePath", secret}}), "Security error: " + outside_text(secret));
  EXPECT_TRUE(fs::exists(ws / "notes.txt"));
  EXPECT_TRUE(fs::exists(secret));
}

TEST_F(FileOperationsTest, RenameFile) {
  pick();
  write_text(ws / "a.md", "A");
  write_text(ws / "b.md", "B");
  // rename_file accepts any extension and any target folder inside the workspace; here a.md
  // becomes notes/c.txt.
  EXPECT_EQ(ok("rename_file", {{"oldPath", p("a.md")}, {"newPath", p("notes/c.txt")}}), "null");
  EXPECT_EQ(read_text(ws / "notes/c.txt"), "A");
  EXPECT_EQ(logs.take(), std::vector<std::string>{std::string("info ") + kOps + " ✅ Renamed: " + p("a.md") + " → " +
                                                  p("notes/c.txt")});
  // An existing file at the new path is replaced.
  EXPECT_EQ(ok("rename_file", {{"oldPath", p("notes/c.txt")}, {"newPath", p("b.md")}}), "null");
  // The earlier rename replaced the existing b.md with A's content.
  EXPECT_EQ(read_text(ws / "b.md"), "A");
  // The source must exist, and the message names the old path.
  EXPECT_EQ(error("rename_file", {{"oldPath", p("a.md")}, {"newPath", p("d.md")}}),
            "File does not exist: " + p("a.md"));
  // Source and destination are checked separately, and the error says which side was refused.
  EXPECT_EQ(error("rename_file", {{"oldPath", secret}, {"newPath", p("d.md")}}),
            "Security error (source): " + outside_text(secret));
  EXPECT_EQ(error("rename_file", {{"oldPath", p("b.md")}, {"newPath", root.str() + "/outside/b.md"}}),
            "Security error (destination): " + outside_text(root.str() + "/outside/b.md"));
  // b.md stays in place after the refused destination.
  EXPECT_TRUE(fs::exists(ws / "b.md"));
}

TEST_F(FileOperationsTest, RenameDirectory) {
  pick();
  write_text(ws / "notes" / "n.md", "n");
  // The whole folder moves with its contents and one info line is logged.
  EXPECT_EQ(ok("rename_directory", {{"oldPath", p("notes")}, {"newPath", p("journal")}}), "null");
  EXPECT_EQ(read_text(ws / "journal/n.md"), "n");
  EXPECT_EQ(logs.take(), std::vector<std::string>{std::string("info ") + kOps + " ✅ Renamed directory: " + p("notes") +
                                                  " → " + p("journal")});
  fs::create_directories(ws / "full");
  write_text(ws / "full" / "f.md", "f");
  // Renaming onto a folder that already has content fails with the system's error.
  EXPECT_EQ(error("rename_directory", {{"oldPath", p("journal")}, {"newPath", p("full")}}),
            "Failed to rename directory: Directory not empty (os error 39)");
  // A file as source is refused, since the source must be an existing directory.
  EXPECT_EQ(
      error("rename_directory", {{"oldPath", p("journal/n.md")}, {"newPath", p("x")}}),
      "Security error (source): Invalid path '" + p("journal/n.md") + "': Path is not a directory or does not exist");
  // A destination outside the workspace is refused on the destination side.
  EXPECT_EQ(error("rename_directory", {{"oldPath", p("journal")}, {"newPath", root.str() + "/outside/j"}}),
            "Security error (destination): " + outside_text(root.str() + "/outside/j"));
  // The workspace itself passes the guard; the system refuses moving it into itself.
  EXPECT_EQ(error("rename_directory", {{"oldPath", wss}, {"newPath", p("inner")}}),
            "Failed to rename directory: Invalid argument (os error 22)");
}

TEST_F(FileOperationsTest, DeleteDirectory) {
  pick();
  // The workspace root is refused whichever recursive value is given, and with a trailing
  // separator too.
  for (const bool recursive : {false, true}) {
    SCOPED_TRACE(recursive);
    EXPECT_EQ(error("delete_directory", {{"path", wss}, {"recursive", recursive}}),
              "Cannot delete the workspace root directory");
    EXPECT_EQ(error("delete_directory", {{"path", wss + "/"}, {"recursive", recursive}}),
              "Cannot delete the workspace root directory");
  }
  fs::create_directories(ws / "empty");
  fs::create_directories(ws / "full" / "deep");
  write_text(ws / "full" / "deep" / "f.md", "f");
  // Without recursive, a folder with content fails with the OS error, while an empty one is
  // removed.
  EXPECT_EQ(error("delete_directory", {{"path", p("full")}, {"recursive", false}}),
            "Failed to delete directory: Directory not empty (os error 39)");
  EXPECT_EQ(ok("delete_directory", {{"path", p("empty")}, {"recursive", false}}), "null");
  EXPECT_EQ(ok("delete_directory", {{"path", p("full")}, {"recursive", true}}), "null");
  EXPECT_FALSE(fs::exists(ws / "empty"));
  EXPECT_FALSE(fs::exists(ws / "full"));
  // The log line tells a recursive removal apart from a plain one.
  const auto lines = logs.take();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       std::string("info ") + kOps + " 🗑️ Deleted directory: " + p("empty"),
                       std::string("info ") + kOps + " 🗑️ Deleted directory (recursive): " + p("full")}));
  // An outside folder is refused, and secret.md survives.
  EXPECT_EQ(error("delete_directory", {{"path", root.str() + "/outside"}, {"recursive", true}}),
            "Security error: " + outside_text(root.str() + "/outside"));
  EXPECT_TRUE(fs::exists(secret));
  // recursive has no default: omitting it fails argument parsing, and notes is left in place.
  EXPECT_EQ(error("delete_directory", {{"path", p("notes")}}),
            "invalid args `recursive` for command `delete_directory`: command delete_directory missing required key "
            "recursive");
  EXPECT_TRUE(fs::exists(ws / "notes"));
}

TEST_F(FileOperationsTest, CopyAndMoveFile) {
  pick();
  write_text(ws / "a.md", "A");
  write_text(ws / "b.md", "B");
  // Copying creates the destination in a sub-folder and leaves the source unchanged.
  EXPECT_EQ(ok("copy_file", {{"sourcePath", p("a.md")}, {"destPath", p("notes/a copy.txt")}}), "null");
  EXPECT_EQ(read_text(ws / "notes/a copy.txt"), "A");
  EXPECT_EQ(read_text(ws / "a.md"), "A");
  EXPECT_EQ(logs.take(), std::vector<std::string>{std::string("info ") + kOps + " 📋 Copied: " + p("a.md") + " → " +
                                                  p("notes/a copy.txt")});
  // An existing destination is overwritten by the copy.
  EXPECT_EQ(ok("copy_file", {{"sourcePath", p("a.md")}, {"destPath", p("b.md")}}), "null");  // replaces
  EXPECT_EQ(read_text(ws / "b.md"), "A");
  // Copying a file onto itself fails instead of emptying it.
  EXPECT_NE(error("copy_file", {{"sourcePath", p("a.md")}, {"destPath", p("a.md")}}).rfind("Failed to copy file: ", 0),
            std::string::npos);
  // The check above used rfind at position 0 as a starts-with test, since the OS text after the
  // prefix varies; a.md still holds A.
  EXPECT_EQ(read_text(ws / "a.md"), "A");
  logs.take();

  write_text(ws / "m.md", "M");
  // Moving onto an existing file replaces it and removes the source.
  EXPECT_EQ(ok("move_file", {{"sourcePath", p("m.md")}, {"destPath", p("b.md")}}), "null");  // replaces
  EXPECT_EQ(read_text(ws / "b.md"), "M");
  EXPECT_FALSE(fs::exists(ws / "m.md"));
  EXPECT_EQ(logs.take(),
            std::vector<std::string>{std::string("info ") + kOps + " 📦 Moved: " + p("m.md") + " → " + p("b.md")});

  // Both commands give identical texts for a missing source, an outside source, an outside
  // destination and a destination whose folder does not exist.
  for (const char* command : {"copy_file", "move_file"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(error(command, {{"sourcePath", p("m.md")}, {"destPath", p("x.md")}}),
              "Source file does not exist: " + p("m.md"));
    EXPECT_EQ(error(command, {{"sourcePath", secret}, {"destPath", p("x.md")}}),
              "Security error (source): " + outside_text(secret));
    EXPECT_EQ(error(command, {{"sourcePath", p("a.md")}, {"destPath", root.str() + "/outside/x.md"}}),
              "Security error (destination): " + outside_text(root.str() + "/outside/x.md"));
    EXPECT_EQ(error(command, {{"sourcePath", p("a.md")}, {"destPath", p("nope/x.md")}}),
              "Security error (destination): Invalid path '" + p("nope/x.md") + "': Parent directory does not exist");
  }
  // None of the refused calls created x.md outside.
  EXPECT_FALSE(fs::exists(root.path() / "outside" / "x.md"));
}

TEST_F(FileOperationsTest, FileExists) {
  pick();
  write_text(ws / "a.md", "A");
  EXPECT_EQ(ok("file_exists", {{"path", p("a.md")}}), "true");
  // Folders count as existing, not only files.
  EXPECT_EQ(ok("file_exists", {{"path", p("notes")}}), "true");
  EXPECT_EQ(ok("file_exists", {{"path", p("nothing.md")}}), "false");
  // Checks on paths inside the workspace log nothing.
  EXPECT_TRUE(logs.take().empty());
  // A path whose parent folder is missing answers false like an outside path, rather than an
  // error, and both log the same outside-workspace warning.
  EXPECT_EQ(ok("file_exists", {{"path", p("missing/nothing.md")}}), "false");
  EXPECT_EQ(ok("file_exists", {{"path", secret}}), "false");
  EXPECT_EQ(logs.take(),
            (std::vector<std::string>{
                std::string("warn ") + kOps +
                    " ⚠️ file_exists called with path outside workspace: " + p("missing/nothing.md"),
                std::string("warn ") + kOps + " ⚠️ file_exists called with path outside workspace: " + secret}));
}

// Removing the workspace after picking makes guarded commands fail on the root itself, before the
// named file matters; rename reports it on the source side.
TEST_F(FileOperationsTest, WorkspaceDeletedWhileRunning) {
  pick();
  fs::remove_all(ws);
  EXPECT_EQ(error("load_document_from_file", {{"filePath", p("a.md")}}),
            "Security error: Invalid workspace root '" + wss + "': Workspace directory does not exist");
  EXPECT_EQ(error("rename_file", {{"oldPath", p("a.md")}, {"newPath", p("b.md")}}),
            "Security error (source): Invalid workspace root '" + wss + "': Workspace directory does not exist");
}

TEST_F(FileOperationsTest, WorkspaceConfigRoundTrip) {
  // With no config file, loading answers null.
  EXPECT_EQ(ok("load_workspace_config", Json::object()), "null");
  EXPECT_FALSE(fs::exists(root.path() / "config" / "quorvel"));  // loading does not create the folder

  // Saving adds last_opened as null when it is absent, and writes two-space indented JSON to
  // quorvel/workspace.json under the config folder, creating the folder.
  const Json config = {{"workspace_path", wss}, {"recent_files", Json::array()}};
  EXPECT_EQ(ok("save_workspace_config", {{"config", config}}), "null");
  const fs::path file = root.path() / "config" / "quorvel" / "workspace.json";
  EXPECT_EQ(read_text(file),
            "{\n  \"workspace_path\": \"" + wss + "\",\n  \"recent_files\": [],\n  \"last_opened\": null\n}");
  EXPECT_EQ(logs.take(), std::vector<std::string>{std::string("info ") + kOps + " ⚙️ Saved workspace config to " +
                                                  file.string()});
  EXPECT_EQ(ok("load_workspace_config", Json::object()),
            Json({{"workspace_path", wss}, {"recent_files", Json::array()}, {"last_opened", nullptr}}).dump());
  EXPECT_EQ(logs.take(), std::vector<std::string>{std::string("info ") + kOps +
                                                  " ⚙️ Loaded workspace config from " + file.string()});
  // Neither saving nor loading picks the workspace.
  EXPECT_FALSE(state.get_workspace_path().ok());

  // A config with every field set round-trips unchanged.
  const Json full = {{"workspace_path", "/w"}, {"recent_files", {"/w/a.md", "/w/b.md"}}, {"last_opened", "/w/a.md"}};
  EXPECT_EQ(ok("save_workspace_config", {{"config", full}}), "null");
  EXPECT_EQ(read_text(file),
            "{\n  \"workspace_path\": \"/w\",\n  \"recent_files\": [\n    \"/w/a.md\",\n    \"/w/b.md\"\n  ],\n"
            "  \"last_opened\": \"/w/a.md\"\n}");
  EXPECT_EQ(ok("load_workspace_config", Json::object()), full.dump());
}

TEST_F(FileOperationsTest, WorkspaceConfigErrors) {
  // The config must carry recent_files and a string workspace_path. Invalid configs fail during
  // argument parsing, so nothing is written and the folder stays absent.
  EXPECT_EQ(error("save_workspace_config", {{"config", {{"workspace_path", wss}}}}),
            "invalid args `config` for command `save_workspace_config`: missing field `recent_files`");
  EXPECT_EQ(error("save_workspace_config", {{"config", {{"workspace_path", 5}, {"recent_files", Json::array()}}}}),
            "invalid args `config` for command `save_workspace_config`: invalid type: integer `5`, expected a string");
  EXPECT_FALSE(fs::exists(root.path() / "config" / "quorvel"));

  fs::create_directories(root.path() / "config" / "quorvel");
  write_text(root.path() / "config" / "quorvel" / "workspace.json", "{\n  \"workspace_path\": \"/w\",\n");
  const std::string damaged = error("load_workspace_config", Json::object());
  EXPECT_EQ(damaged.rfind("Failed to parse config: ", 0), 0u) << damaged;
  EXPECT_NE(damaged.find("line 3, column 1"), std::string::npos) << damaged;

  fs::remove(root.path() / "config" / "quorvel" / "workspace.json");
  fs::create_directories(root.path() / "config" / "quorvel" / "workspace.json");
  // A directory where the file should be makes the read fail with the OS error.
  EXPECT_EQ(error("load_workspace_config", Json::object()), "Failed to read config: Is a directory (os error 21)");

  // Without a known config folder, both load and save fail with the same message.
  folders.config_folder.reset();
  EXPECT_EQ(error("load_workspace_config", Json::object()), "Failed to get config directory");
  EXPECT_EQ(error("save_workspace_config", {{"config", {{"workspace_path", "/w"}, {"recent_files", Json::array()}}}}),
            "Failed to get config directory");
}

TEST(FileListing, ModifiedText) {
  // Epoch zero is 11644473600 seconds after 1601; times 10,000,000 that gives 116444736000000000.
  EXPECT_EQ(modified_text({0, 0}), "SystemTime { intervals: 116444736000000000 }");
  // Nanoseconds are cut to whole 100 ns intervals: 123456789 / 100 = 1234567, dropping the final
  // 89.
  EXPECT_EQ(modified_text({1704067200, 123456789}), "SystemTime { intervals: 133485408001234567 }");
  // The 1601 start itself gives 0; one second earlier would be negative and answers Unknown.
  EXPECT_EQ(modified_text({-11644473600, 0}), "SystemTime { intervals: 0 }");
  EXPECT_EQ(modified_text({-11644473601, 0}), "Unknown");
}

TEST(FileListing, JoinText) {
  // A separator is added only when the base lacks one; an empty base yields the name alone.
  EXPECT_EQ(join_text("/w", "a.md"), "/w/a.md");
  EXPECT_EQ(join_text("/w/", "a.md"), "/w/a.md");
  EXPECT_EQ(join_text("", "a.md"), "a.md");
}

TEST(Registry, AllDocumentAndWorkspaceCommandsAreRegistered) {
  ipc::Dispatcher dispatcher;
  register_file_operations(dispatcher);
  register_workspace(dispatcher);
  for (const char* name : {"select_workspace_folder",
                           "list_workspace_files",
                           "save_document_to_file",
                           "load_document_from_file",
                           "create_new_file",
                           "delete_file",
                           "rename_file",
                           "rename_directory",
                           "delete_directory",
                           "copy_file",
                           "move_file",
                           "file_exists",
                           "save_workspace_config",
                           "load_workspace_config",
                           "get_default_workspace_location",
                           "is_workspace_configured",
                           "save_workspace_config_v2",
                           "load_workspace_config_v2",
                           "create_default_folders",
                           "create_welcome_document",
                           "create_directory",
                           "list_workspace_contents",
                           "verify_workspace_path"}) {
    // Every name in the list must be present after registering both command sets.
    EXPECT_TRUE(dispatcher.contains(name)) << name;
  }
  // The exact count catches a command registered without being added to the list above.
  EXPECT_EQ(dispatcher.size(), 23u);
}

}  // namespace
}  // namespace quorvel::commands
