// Path arguments holding a NUL byte, through every command that takes a path. The
// system would cut such a path at the NUL ("notes.sh\0.md" opens "notes.sh"), so
// each command refuses it before any other step, including the workspace check.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/testing/fakes.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/app_state.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

class NulPathArguments : public ::testing::Test {
 protected:
  NulPathArguments() {
    register_all(dispatcher);
    fs::create_directories(ws / "notes");
    write_text(ws / "a.md", "a");
    write_text(ws / "notes.sh", "#!/bin/sh\n");
    folders.documents_folder = root.path() / "Documents";
    folders.config_folder = root.path() / "config";
    context.known_folders = &folders;
  }

  ipc::CommandResult run(const std::string& name, const Json& args) { return dispatcher.dispatch(name, args, context); }

  std::string p(const std::string& relative) const { return (ws / relative).string(); }

  TempDir root;
  fs::path ws = root.path() / "work";
  AppState state;
  quorvel::testing::NullEvents events;
  quorvel::testing::FakeKnownFolders folders;
  ipc::HostContext context{state, events};
  ipc::Dispatcher dispatcher;
};

struct NulCase {
  const char* command;
  Json args;
  std::string expected_error;  // empty: the command answers `expected_value`
  Json expected_value = nullptr;
};

// The refusal for a path argument as the page sent it (each NUL shown as "\0").
std::string refused(const std::string& prefix, const std::string& shown) {
  return prefix + "Invalid path pattern '" + shown + "': Path contains a NUL character";
}

TEST_F(NulPathArguments, EveryPathArgumentWithANulIsRefusedFirst) {
  const std::string nul(1, '\0');
  const std::string sh = p("notes.sh") + nul + ".md";  // would write notes.sh
  const std::string sh_shown = p("notes.sh") + "\\0.md";
  const std::string folder = p("notes") + nul + "x";
  const std::string folder_shown = p("notes") + "\\0x";
  const std::string a = p("a.md");
  const std::string outside = (root.path() / "out.md").string();
  const std::string s = "Security error: ";
  const std::string src = "Security error (source): ";
  const std::string dst = "Security error (destination): ";

  const std::vector<NulCase> cases = {
      {"save_document_to_file", {{"filePath", sh}, {"content", "rm -rf ~"}}, refused(s, sh_shown)},
      {"load_document_from_file", {{"filePath", sh}}, refused(s, sh_shown)},
      {"list_workspace_files", {{"workspacePath", folder}}, refused(s, folder_shown)},
      {"create_new_file", {{"workspacePath", folder}, {"fileName", "x"}}, refused(s, folder_shown)},
      {"delete_file", {{"filePath", sh}}, refused(s, sh_shown)},
      {"rename_file", {{"oldPath", sh}, {"newPath", a}}, refused(src, sh_shown)},
      {"rename_file", {{"oldPath", a}, {"newPath", sh}}, refused(dst, sh_shown)},
      {"rename_directory", {{"oldPath", folder}, {"newPath", p("n2")}}, refused(src, folder_shown)},
      {"rename_directory", {{"oldPath", p("notes")}, {"newPath", folder}}, refused(dst, folder_shown)},
      {"delete_directory", {{"path", folder}, {"recursive", true}}, refused(s, folder_shown)},
      {"copy_file", {{"sourcePath", sh}, {"destPath", a}}, refused(src, sh_shown)},
      {"copy_file", {{"sourcePath", a}, {"destPath", sh}}, refused(dst, sh_shown)},
      {"move_file", {{"sourcePath", sh}, {"destPath", a}}, refused(src, sh_shown)},
      {"move_file", {{"sourcePath", a}, {"destPath", sh}}, refused(dst, sh_shown)},
      {"file_exists", {{"path", sh}}, "", false},  // answers false, as for any refused path
      {"import_markdown_file", {{"sourcePath", sh}, {"destFolder", p("notes")}}, refused(s, sh_shown)},
      {"import_markdown_file", {{"sourcePath", a}, {"destFolder", folder}}, refused(s, folder_shown)},
      {"import_folder", {{"sourcePath", folder}, {"destFolder", p("notes")}}, refused(s, folder_shown)},
      {"import_folder", {{"sourcePath", p("notes")}, {"destFolder", folder}}, refused(s, folder_shown)},
      {"export_document", {{"documentPath", sh}, {"destPath", outside}}, refused(s, sh_shown)},
      {"export_document", {{"documentPath", a}, {"destPath", outside + nul + ".txt"}}, refused(s, outside + "\\0.txt")},
      {"create_default_folders", {{"workspacePath", folder}}, refused(s, folder_shown)},
      {"create_welcome_document", {{"workspacePath", folder}}, refused(s, folder_shown)},
      {"create_directory", {{"path", folder}}, refused(s, folder_shown)},
      {"list_workspace_contents", {{"directoryPath", folder}}, refused(s, folder_shown)},
      {"verify_workspace_path", {{"path", folder}}, "", false},  // never fails
      {"watch_directory", {{"directoryPath", folder}}, refused(s, folder_shown)},
      {"stop_watching", {{"directoryPath", folder}}, refused(s, folder_shown)},
      {"get_file_metadata", {{"filePath", sh}}, refused(s, sh_shown)},
  };
  // Before a workspace is picked the NUL is still what is reported, and after.
  for (const bool picked : {false, true}) {
    if (picked) {
      ASSERT_TRUE(state.set_workspace_path(ws.string()));
    }
    for (const NulCase& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (picked ? " (workspace picked)" : " (no workspace)") + " " + c.args.dump());
      const auto r = run(c.command, c.args);
      if (c.expected_error.empty()) {
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value(), c.expected_value);
      } else {
        ASSERT_FALSE(r.ok()) << r.value().dump();
        EXPECT_EQ(r.error(), c.expected_error);
      }
    }
  }
  EXPECT_EQ(quorvel::testing::read_text(ws / "notes.sh"), "#!/bin/sh\n");
  EXPECT_EQ(quorvel::testing::read_text(ws / "a.md"), "a");
  EXPECT_FALSE(fs::exists(root.path() / "out.md"));
  EXPECT_FALSE(fs::exists(ws / "notes" / "x.md"));
  EXPECT_FALSE(fs::exists(ws / "n2"));
  EXPECT_TRUE(fs::is_directory(ws / "notes"));
}

// The page's JSON reaches the commands with "\u0000" decoded into a real NUL byte,
// so the refusal above is what a page that sends it meets.
TEST_F(NulPathArguments, AJsonEscapedNulArrivesAsANulByte) {
  ASSERT_TRUE(state.set_workspace_path(ws.string()));
  const Json args = Json::parse(R"({"filePath": ")" + p("notes.sh") + R"(\u0000.md", "content": "echo pwned"})");
  ASSERT_EQ(args["filePath"].get<std::string>().size(), p("notes.sh").size() + 4);
  const auto r = run("save_document_to_file", args);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), refused("Security error: ", p("notes.sh") + "\\0.md"));
  EXPECT_EQ(quorvel::testing::read_text(ws / "notes.sh"), "#!/bin/sh\n");
}

TEST(NulRefusal, OnlyPathsWithANul) {
  EXPECT_FALSE(nul_refusal("/w/a.md").has_value());
  EXPECT_FALSE(nul_refusal("").has_value());
  const auto r = nul_refusal(std::string("a\0b\0", 4));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->message(), "Invalid path pattern 'a\\0b\\0': Path contains a NUL character");
  // The guard itself refuses it too, before touching the file system.
  const auto guarded = validate_path(std::string("/nonexistent\0/x", 15), "/also-missing");
  ASSERT_FALSE(guarded.ok());
  EXPECT_EQ(guarded.error().message(), "Invalid path pattern '/nonexistent\\0/x': Path contains a NUL character");
}

}  // namespace
}  // namespace quorvel::commands
