// The workspace bootstrap commands, against a temporary XDG configuration folder
// and real temporary folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "commands/testing/fakes.hpp"
#include "commands/testing/temp_dir.hpp"
#include "commands/workspace_config.hpp"
#include "core/app_state.hpp"
#include "platform/linux/xdg_known_folders.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::read_text;
using quorvel::testing::ScopedEnv;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// Runs with the real Linux known folders, pointed at a temporary home and
// configuration folder through the environment.
class WorkspaceTest : public ::testing::Test {
 protected:
  // The fixture registers only the file-operation and workspace commands. It gives the context the
  // real XDG known folders, which the environment members below point at a temporary home and a
  // temporary configuration folder.
  WorkspaceTest() {
    register_file_operations(dispatcher);
    register_workspace(dispatcher);
    context.known_folders = &known_folders;
  }

  // Every command goes through the one dispatcher and context, so successive calls in a test share
  // the same AppState and the same known folders.
  ipc::CommandResult run(const std::string& name, const Json& args) { return dispatcher.dispatch(name, args, context); }

  // choose makes `folder` the workspace the user picked, as select_workspace_folder
  // does: the set-up commands work on it and inside it.
  void choose(const fs::path& folder) { ASSERT_TRUE(state.set_workspace_path(folder.string())); }

  // ok fails the test when the command fails, and answers the command's JSON answer as dumped
  // text, or an empty string after a failure. One call therefore both checks success and gives the
  // text to compare.
  std::string ok(const std::string& name, const Json& args) {
    const auto r = run(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error();
    return r.ok() ? r.value().dump() : "";
  }

  // error is the mirror of ok: it fails the test when the command succeeds, and answers the error
  // text, or an empty string when there was none.
  std::string error(const std::string& name, const Json& args) {
    const auto r = run(name, args);
    EXPECT_FALSE(r.ok()) << name << " answered " << (r.ok() ? r.value().dump() : "");
    return r.ok() ? "" : r.error();
  }

  // printed runs a command and answers what it wrote to standard output.
  std::string printed(const std::string& name, const Json& args, bool expect_ok = true) {
    ::testing::internal::CaptureStdout();
    // Capture starts before the command runs and stops on the next line, so only what this one
    // command printed is answered.
    const auto r = run(name, args);
    std::string out = ::testing::internal::GetCapturedStdout();
    // With expect_ok false, the same helper checks the printed text of a command that is meant to
    // fail.
    EXPECT_EQ(r.ok(), expect_ok) << name << ": " << (r.ok() ? r.value().dump() : r.error());
    return out;
  }

  // root is declared first because the paths below are built from it, and every folder the tests
  // touch lies under it.
  TempDir root;
  fs::path home = root.path() / "home";
  fs::path config = root.path() / "xdg-config";
  // quorvel_config is the folder under the configuration folder where the tests expect both
  // generations of configuration files.
  fs::path quorvel_config = config / "quorvel";
  // HOME is pointed at the temporary home, so default locations resolve under root instead of the
  // real home.
  ScopedEnv home_env{"HOME", home.c_str()};
  ScopedEnv config_env{"XDG_CONFIG_HOME", config.c_str()};
  AppState state;
  quorvel::testing::NullEvents events;
  // known_folders is declared after both environment members, so the environment is already set
  // when it is built.
  platform::XdgKnownFolders known_folders;
  // context is built from state and events, which are declared above it and so exist first.
  ipc::HostContext context{state, events};
  ipc::Dispatcher dispatcher;
};

// kV2 is a full second-generation record with all five fields. Tests compare its dump with the
// load answer, so its key order here is also the key order the answer must have.
const Json kV2 = {{"workspace_path", "/home/u/Documents/Quorvel"},
                  {"recent_files", Json::array()},
                  {"last_opened", nullptr},
                  {"created_at", "2026-01-02T03:04:05.678Z"},
                  {"updated_at", "2026-01-02T03:04:05.678Z"}};

// The first call answers false and creates the configuration folder as a side effect. A
// first-generation workspace.json does not count; only after save_workspace_config_v2 (which
// answers null) is the answer true.
TEST_F(WorkspaceTest, IsWorkspaceConfiguredCreatesTheFolderAndLooksOnlyAtV2) {
  EXPECT_EQ(ok("is_workspace_configured", Json::object()), "false");
  EXPECT_TRUE(fs::is_directory(quorvel_config));
  write_text(quorvel_config / "workspace.json", R"({"workspace_path":"/w","recent_files":[]})");
  EXPECT_EQ(ok("is_workspace_configured", Json::object()), "false");
  EXPECT_EQ(ok("save_workspace_config_v2", {{"config", kV2}}), "null");
  EXPECT_EQ(ok("is_workspace_configured", Json::object()), "true");
}

// The save prints the full path of the file it wrote. It writes JSON indented by two spaces with
// no trailing newline, and the directory count below proves the write left only that one file.
TEST_F(WorkspaceTest, ConfigV2RoundTripAndFileFormat) {
  EXPECT_EQ(printed("save_workspace_config_v2", {{"config", kV2}}),
            "💾 Workspace config saved to: " + (quorvel_config / "workspace-config.json").string() + "\n");
  EXPECT_EQ(read_text(quorvel_config / "workspace-config.json"),
            "{\n"
            "  \"workspace_path\": \"/home/u/Documents/Quorvel\",\n"
            "  \"recent_files\": [],\n"
            "  \"last_opened\": null,\n"
            "  \"created_at\": \"2026-01-02T03:04:05.678Z\",\n"
            "  \"updated_at\": \"2026-01-02T03:04:05.678Z\"\n"
            "}");
  // The write leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(quorvel_config), fs::directory_iterator()), 1);
  // The load prints the workspace_path read from the file.
  EXPECT_EQ(printed("load_workspace_config_v2", Json::object()),
            "📂 Workspace config loaded: /home/u/Documents/Quorvel\n");
  // The answer equals kV2 exactly, key order included.
  EXPECT_EQ(ok("load_workspace_config_v2", Json::object()), kV2.dump());

  // Unknown keys are ignored and the key order of the answer is the record's.
  write_text(quorvel_config / "workspace-config.json",
             R"({"updated_at":"u","extra":1,"created_at":"c","last_opened":"/w/a.md","recent_files":["/w/a.md"],)"
             R"("workspace_path":"/w"})");
  // The file has its keys out of order and an extra key. The answer drops "extra" and puts the
  // keys in record order: workspace_path, recent_files, last_opened, created_at, updated_at.
  EXPECT_EQ(
      ok("load_workspace_config_v2", Json::object()),
      R"({"workspace_path":"/w","recent_files":["/w/a.md"],"last_opened":"/w/a.md","created_at":"c","updated_at":"u"})");
  // A missing last_opened reads as null.
  write_text(quorvel_config / "workspace-config.json",
             R"({"workspace_path":"/w","recent_files":[],"created_at":"c","updated_at":"u"})");
  // An absent last_opened is accepted and answered as null, while the other four fields stay
  // required (see ConfigV2Errors).
  EXPECT_EQ(ok("load_workspace_config_v2", Json::object()),
            R"({"workspace_path":"/w","recent_files":[],"last_opened":null,"created_at":"c","updated_at":"u"})");
  // Neither generation sets the workspace of the running process.
  EXPECT_FALSE(state.get_workspace_path().ok());
}

// Parse failures are reported with the field, type and position, and the configuration file is
// never rewritten by a failed load or a refused save.
TEST_F(WorkspaceTest, ConfigV2Errors) {
  // A missing file is an error, yet the configuration folder is still created.
  EXPECT_EQ(error("load_workspace_config_v2", Json::object()), "No workspace config found");
  EXPECT_TRUE(fs::is_directory(quorvel_config));

  write_text(quorvel_config / "workspace-config.json",
             "{\n  \"workspace_path\": \"/w\",\n  \"recent_files\": [],\n  \"last_opened\": null,\n"
             "  \"updated_at\": \"u\"\n}");
  EXPECT_EQ(error("load_workspace_config_v2", Json::object()),
            "Failed to parse config: missing field `created_at` at line 6 column 1");
  // A type error is located at the object's end too: the one-line text is 76 characters long, and
  // column 76 is its closing brace, not the 7.
  write_text(quorvel_config / "workspace-config.json",
             R"({"workspace_path":"/w","recent_files":[7],"created_at":"c","updated_at":"u"})");
  EXPECT_EQ(error("load_workspace_config_v2", Json::object()),
            "Failed to parse config: invalid type: integer `7`, expected a string at line 1 column 76");
  write_text(quorvel_config / "workspace-config.json", "not json");
  const std::string syntax = error("load_workspace_config_v2", Json::object());
  // Only the prefix is compared, since the parser's syntax message goes on after the column.
  EXPECT_EQ(syntax.rfind("Failed to parse config: parse error at line 1, column 2", 0), 0u) << syntax;

  // A config without updated_at is refused as invalid arguments naming the missing field; a
  // non-object config is refused naming the type it got.
  Json missing = kV2;
  missing.erase("updated_at");
  EXPECT_EQ(error("save_workspace_config_v2", {{"config", missing}}),
            "invalid args `config` for command `save_workspace_config_v2`: missing field `updated_at`");
  EXPECT_EQ(error("save_workspace_config_v2", {{"config", "text"}}),
            "invalid args `config` for command `save_workspace_config_v2`: expected an object, got string");
  // The damaged file stays as it was.
  EXPECT_EQ(read_text(quorvel_config / "workspace-config.json"), "not json");

  // A file in the way of the configuration folder.
  fs::remove_all(quorvel_config);
  // A regular file sits where the configuration folder must be. Folder creation then fails with
  // EEXIST, and is_workspace_configured reports that error rather than answering false.
  write_text(quorvel_config, "in the way");
  EXPECT_EQ(error("is_workspace_configured", Json::object()),
            "Failed to create config directory: File exists (os error 17)");
}

// With a known-folders object that yields no configuration or documents folder, each configuration
// command and the default-location command fail with a fixed message.
TEST_F(WorkspaceTest, NoConfigurationFolderAtAll) {
  quorvel::testing::FakeKnownFolders none;
  context.known_folders = &none;
  // The first-generation load_workspace_config fails the same way as the second-generation
  // commands.
  for (const char* name : {"is_workspace_configured", "load_workspace_config_v2", "load_workspace_config"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error(name, Json::object()), "Failed to get config directory");
  }
  EXPECT_EQ(error("save_workspace_config_v2", {{"config", kV2}}), "Failed to get config directory");
  EXPECT_EQ(error("get_default_workspace_location", Json::object()), "Failed to get documents directory");
}

// Without a user-dirs.dirs file, the default is HOME/Documents/Quorvel.
TEST_F(WorkspaceTest, DefaultWorkspaceLocation) {
  EXPECT_EQ(ok("get_default_workspace_location", Json::object()), Json((home / "Documents/Quorvel").string()).dump());
  fs::create_directories(config);
  // A user-dirs.dirs in the configuration folder renames the documents folder. "$HOME" in its
  // value becomes the temporary home, giving home/Dokumente/Quorvel.
  write_text(config / "user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(ok("get_default_workspace_location", Json::object()), Json((home / "Dokumente/Quorvel").string()).dump());
  EXPECT_FALSE(fs::exists(home / "Dokumente"));  // asking does not create it
}

// The workspace is chosen first because, outside the default location, set-up commands act only on
// the chosen workspace.
TEST_F(WorkspaceTest, CreateDefaultFolders) {
  // Neither "new" nor "Quorvel" exists yet, so the command creates the workspace folder with its
  // parent as well as the two subfolders.
  const fs::path ws = root.path() / "new" / "Quorvel";
  choose(ws);
  const std::string expected = Json::array({(ws / "Quick Notes").string(), (ws / "Projects").string()}).dump();
  ::testing::internal::CaptureStdout();
  // The answer lists the folders in creation order, Quick Notes then Projects. Each creation
  // prints one indented line.
  EXPECT_EQ(ok("create_default_folders", {{"workspacePath", ws.string()}}), expected);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "  ✅ Created folder: Quick Notes\n  ✅ Created folder: Projects\n");
  EXPECT_TRUE(fs::is_directory(ws / "Quick Notes"));
  EXPECT_TRUE(fs::is_directory(ws / "Projects"));
  // Twice: same answer, no error.
  EXPECT_EQ(ok("create_default_folders", {{"workspacePath", ws.string()}}), expected);

  // A file named Projects blocks the second folder. Quick Notes, made before the failure, is left
  // in place, so nothing is rolled back.
  const fs::path blocked = root.path() / "blocked";
  fs::create_directories(blocked);
  write_text(blocked / "Projects", "a file in the way");
  choose(blocked);
  EXPECT_EQ(error("create_default_folders", {{"workspacePath", blocked.string()}}),
            "Failed to create folder 'Projects': File exists (os error 17)");
  EXPECT_TRUE(fs::is_directory(blocked / "Quick Notes"));  // created before the failure, stays

  // The workspace path runs through a regular file, so creating the workspace itself fails with
  // ENOTDIR before any subfolder is tried.
  write_text(root.path() / "afile", "x");
  choose(root.path() / "afile/ws");
  EXPECT_EQ(error("create_default_folders", {{"workspacePath", (root.path() / "afile/ws").string()}}),
            "Failed to create workspace: Not a directory (os error 20)");
}

// Before Quick Notes exists, the welcome document fails with ENOENT: this command creates no
// folders.
TEST_F(WorkspaceTest, CreateWelcomeDocument) {
  const fs::path ws = root.path() / "Quorvel";
  choose(ws);
  EXPECT_EQ(error("create_welcome_document", {{"workspacePath", ws.string()}}),
            "Failed to create welcome document: No such file or directory (os error 2)");
  ASSERT_TRUE(run("create_default_folders", {{"workspacePath", ws.string()}}).ok());
  // An existing Welcome.md is overwritten, as the full-text comparison below shows.
  write_text(ws / "Quick Notes" / "Welcome.md", "old text");

  // The path is passed with a trailing slash, and that exact text, slash included, appears in the
  // location block of the document.
  EXPECT_EQ(printed("create_welcome_document", {{"workspacePath", ws.string() + "/"}}), "📄 Created Welcome.md\n");
  const std::vector<std::string> lines = {
      "# Welcome to Quorvel! 🎉",
      "",
      "This is your **local workspace**. All your documents are stored as `.md` files on your computer.",
      "",
      "## 🚀 Getting Started",
      "",
      "- **Create Documents**: Click \"New Doc\" in the sidebar",
      "- **Import Files**: Drag & drop `.md` files or use \"Import\"",
      "- **Organize**: Create folders to organize your notes",
      "- **Sync**: Use Git, Dropbox, or any sync tool",
      "",
      "## 📁 Your Workspace Location",
      "",
      "```",
      ws.string() + "/",
      "```",
      "",
      "You can open this folder in Finder/Explorer to:",
      "- ✅ Backup your files",
      "- ✅ Sync with Dropbox/OneDrive/Google Drive",
      "- ✅ Version control with Git",
      "- ✅ Edit with VS Code, Obsidian, or any markdown editor",
      "",
      "## 🎨 Features",
      "",
      "- **Real-time editing** with rich formatting",
      "- **Offline-first** - works without internet",
      "- **Local-first** - your data stays on your machine",
      "- **Collaboration** - sync when you want to collaborate",
      "",
      "Happy writing! ✍️",
      "",
      "---",
      "",
      "*Created by Quorvel - The local-first markdown editor*",
  };
  // The count guards the expected text: an accidental edit of the list changes the count and fails
  // here.
  ASSERT_EQ(lines.size(), 35u);
  std::string expected;
  // Each line gets a newline, so the expected file ends with a newline after its last line.
  for (const auto& line : lines) expected += line + "\n";
  EXPECT_EQ(read_text(ws / "Quick Notes" / "Welcome.md"), expected);
  // The answer is the path of Quick Notes/Welcome.md under the workspace.
  EXPECT_EQ(ok("create_welcome_document", {{"workspacePath", ws.string()}}),
            Json((ws / "Quick Notes/Welcome.md").string()).dump());
}

// create_directory makes the missing parents a and b along with c and prints one line. Calling it
// again on an existing folder succeeds with null, but a regular file at the path fails with EEXIST
// and the quoted path.
TEST_F(WorkspaceTest, CreateDirectory) {
  const fs::path deep = root.path() / "a" / "b" / "c";
  choose(root.path());
  EXPECT_EQ(printed("create_directory", {{"path", deep.string()}}), "✅ Created directory: " + deep.string() + "\n");
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(ok("create_directory", {{"path", deep.string()}}), "null");
  write_text(root.path() / "file", "x");
  EXPECT_EQ(error("create_directory", {{"path", (root.path() / "file").string()}}),
            "Failed to create directory '" + (root.path() / "file").string() + "': File exists (os error 17)");
}

// .git is left out, and only names ending in lower-case ".md" are listed, which drops c.MD and
// notes.txt. Folders come before files, and files are sorted by bytes, so upper case sorts first:
// A.md, C.md, b.md.
TEST_F(WorkspaceTest, ListWorkspaceContentsUsesByteOrder) {
  const fs::path dir = root.path() / "list";
  choose(dir);
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / ".git");
  write_text(dir / "b.md", "b");
  write_text(dir / "A.md", "A");
  write_text(dir / "C.md", "C");
  write_text(dir / "c.MD", "no");
  write_text(dir / "notes.txt", "no");
  const auto contents = run("list_workspace_contents", {{"directoryPath", dir.string()}});
  ASSERT_TRUE(contents.ok()) << contents.error();
  std::vector<std::string> names;
  for (const auto& entry : contents.value()) names.push_back(entry["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"sub", "A.md", "C.md", "b.md"}));
  EXPECT_EQ(contents.value()[1]["path"], (dir / "A.md").string());
  EXPECT_EQ(contents.value()[1]["size"], 1);
  // Only the prefix of "modified" is checked.
  EXPECT_EQ(contents.value()[1]["modified"].get<std::string>().rfind("SystemTime { intervals: ", 0), 0u);

  // The picked-workspace listing of the same folder lower-cases before comparing.
  state.set_workspace_path(dir.string());
  // list_workspace_files compares lower-cased names, so the same files come out as A.md, b.md,
  // C.md.
  const auto files = run("list_workspace_files", {{"workspacePath", dir.string()}});
  ASSERT_TRUE(files.ok()) << files.error();
  names.clear();
  for (const auto& entry : files.value()) names.push_back(entry["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"sub", "A.md", "b.md", "C.md"}));

  // A missing folder and a file given as a folder fail with different messages.
  EXPECT_EQ(error("list_workspace_contents", {{"directoryPath", (dir / "none").string()}}),
            "Directory does not exist: " + (dir / "none").string());
  EXPECT_EQ(error("list_workspace_contents", {{"directoryPath", (dir / "b.md").string()}}),
            "Failed to read directory: Not a directory (os error 20)");
}

// verify_workspace_path never fails: it answers true for an existing folder and false for a file,
// a missing path or an empty string.
TEST_F(WorkspaceTest, VerifyWorkspacePath) {
  choose(root.path());
  write_text(root.path() / "file.md", "x");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", root.str()}}), "true");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", (root.path() / "file.md").string()}}), "false");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", (root.path() / "missing").string()}}), "false");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", ""}}), "false");
}

// A page could name any folder; the set-up and listing commands take only the
// workspace the user chose, the default location, and what lies inside them.
TEST_F(WorkspaceTest, SetUpAndListingOnlyInAChosenWorkspaceOrTheDefaultLocation) {
  const fs::path chosen = root.path() / "chosen";
  const fs::path elsewhere = root.path() / "elsewhere";
  const fs::path location = home / "Documents" / "Quorvel";
  fs::create_directories(chosen);
  fs::create_directories(elsewhere);
  write_text(elsewhere / "secret.md", "s");
  fs::create_directory_symlink(elsewhere, chosen / "link");
  // refused builds the expected message. Its workspace is the folder the check ran against: the
  // default location before a choice, the chosen folder after.
  const auto refused = [](const fs::path& path, const fs::path& workspace) {
    return "Security error: Access denied: path '" + path.string() + "' is outside workspace '" + workspace.string() +
           "'";
  };

  // Before a choice: the default location, not yet existing, and inside it.
  EXPECT_EQ(error("create_directory", {{"path", (elsewhere / "x").string()}}), refused(elsewhere / "x", location));
  // Set-up on the default location itself is allowed and creates it, after which a folder inside
  // it can be created.
  ASSERT_TRUE(run("create_default_folders", {{"workspacePath", location.string()}}).ok());
  ASSERT_TRUE(run("create_directory", {{"path", (location / "Inbox").string()}}).ok());
  EXPECT_TRUE(fs::is_directory(location / "Inbox"));

  choose(chosen);
  struct Case {
    const char* command;
    const char* key;
    fs::path path;
  };
  // Each case is refused with the chosen workspace named: a path outside it, a link inside it
  // leading out, a ".." piece climbing out, a sibling whose name only starts like the workspace's,
  // and a relative path.
  const Case kRefused[] = {
      {"create_default_folders", "workspacePath", elsewhere},
      {"create_welcome_document", "workspacePath", elsewhere},
      {"create_directory", "path", elsewhere / "new"},
      {"list_workspace_contents", "directoryPath", elsewhere},
      {"list_workspace_contents", "directoryPath", chosen / "link"},  // a link leading out
      {"create_directory", "path", chosen / "link" / "new"},
      {"create_directory", "path", chosen / ".." / "elsewhere" / "new"},
      {"create_directory", "path", root.path() / "chosen-twin"},  // shares the name's start only
      {"list_workspace_contents", "directoryPath", fs::path("relative")},
  };
  for (const Case& c : kRefused) {
    SCOPED_TRACE(std::string(c.command) + " " + c.path.string());
    // The message quotes the path as it was given, for example with its ".." still in it.
    EXPECT_EQ(error(c.command, {{c.key, c.path.string()}}), refused(c.path, chosen));
  }
  // Outside paths make verify answer false instead of an error, while the default location stays
  // acceptable after a choice.
  EXPECT_EQ(ok("verify_workspace_path", {{"path", elsewhere.string()}}), "false");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", (chosen / "link").string()}}), "false");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", chosen.string()}}), "true");
  EXPECT_EQ(ok("verify_workspace_path", {{"path", location.string()}}), "true");
  // elsewhere still holds only secret.md, so no refused call created anything there or through the
  // link.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(elsewhere)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"secret.md"});
  EXPECT_FALSE(fs::exists(root.path() / "chosen-twin"));

  // Inside the chosen workspace everything works as before.
  EXPECT_EQ(ok("create_directory", {{"path", (chosen / "a" / "b").string()}}), "null");
  EXPECT_TRUE(run("list_workspace_contents", {{"directoryPath", chosen.string()}}).ok());

  // The workspace the configuration file named at start-up counts as chosen too.
  state.set_configured_workspace(elsewhere.string());
  EXPECT_EQ(ok("verify_workspace_path", {{"path", elsewhere.string()}}), "true");
}

// read_configured_workspace finds nothing before a save, and afterwards answers kV2's
// workspace_path from the second-generation file.
TEST_F(WorkspaceTest, TheConfiguredWorkspaceIsReadFromTheSecondGenerationFile) {
  EXPECT_FALSE(read_configured_workspace(context).has_value());
  ASSERT_TRUE(run("save_workspace_config_v2", {{"config", kV2}}).ok());
  EXPECT_EQ(read_configured_workspace(context), std::optional<std::string>("/home/u/Documents/Quorvel"));
}

// With no XDG_CONFIG_HOME value, the configuration folder is HOME/.config; with no user-dirs file,
// documents is HOME/Documents.
TEST(XdgKnownFolders, FollowsTheEnvironment) {
  TempDir root;
  {
    ScopedEnv home("HOME", root.path().c_str());
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    platform::XdgKnownFolders folders;
    EXPECT_EQ(folders.roaming_config(), root.path() / ".config");
    EXPECT_EQ(folders.documents(), root.path() / "Documents");
  }
  {
    ScopedEnv home("HOME", root.path().c_str());
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(platform::XdgKnownFolders().roaming_config(), root.path() / ".config");
  }
}

// The cases run through user_dir_from_file with a fixed home of /home/u and the XDG_DOCUMENTS_DIR
// key.
TEST(XdgKnownFolders, UserDirsFileTable) {
  const std::filesystem::path home = "/home/u";
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::filesystem::path> expected;
  };
  // Only a double-quoted value that is absolute or starts with "$HOME/" is taken, and the last
  // assignment wins. "$HOME/" alone answers nothing, as does a relative, unquoted or absent value.
  const Case cases[] = {
      {"relative to home", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home / "Docs"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/data/docs\"", "/data/docs"},
      {"escaped quote and spaces", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", home / "My \"Docs\""},
      {"comments and other keys", "# c\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/D\"", home / "D"},
      {"last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"", home / "B"},
      {"home itself means disabled", "XDG_DOCUMENTS_DIR=\"$HOME/\"", std::nullopt},
      {"relative value ignored", "XDG_DOCUMENTS_DIR=\"docs\"", std::nullopt},
      {"unquoted value ignored", "XDG_DOCUMENTS_DIR=$HOME/Docs", std::nullopt},
      {"absent", "XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::user_dir_from_file(c.text, "XDG_DOCUMENTS_DIR", home), c.expected);
  }
}

}  // namespace
}  // namespace quorvel::commands
