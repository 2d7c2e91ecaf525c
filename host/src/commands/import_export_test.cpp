/*
 * Runs the import and export commands by name through a real Dispatcher, against a temporary
 * workspace and a temporary folder outside it, with a FakeFolderPicker answering the host's
 * dialogs. Each test sends a JSON argument object and then checks the answer or the exact error
 * text, the bytes on disk, and the log lines captured from the import-export log target. The cases
 * cover name cleaning, replacing and merging, refusals made before any copy, and link cycles. They
 * also cover links on either side of an import and which outside paths count as the user's choice.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/registry.hpp"
#include "commands/testing/fakes.hpp"
#include "commands/testing/temp_dir.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Json;
using quorvel::testing::read_text;
using quorvel::testing::TempDir;
using quorvel::testing::write_text;

// Event sink that drops every emitted event; the commands here are judged by their answers, files
// and log lines.
class NullSink : public ipc::EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

class ImportExport : public ::testing::Test {
 protected:
  // Registering adds the three commands to the dispatcher by name, and the workspace is set to ws
  // so every guarded path is judged against it.
  ImportExport() {
    register_import_export(dispatcher);
    EXPECT_TRUE(state.set_workspace_path(ws.str()));
    // The sink keeps only messages of the import-export target, so logs holds exactly the lines
    // the commands wrote.
    log::set_sink([this](log::Level, std::string_view target, std::string_view message) {
      if (target == log::kImportExport) logs.emplace_back(message);
    });
  }
  // The sink captures this fixture, so replacing it with an empty function keeps later log calls
  // from writing into a destroyed logs vector.
  ~ImportExport() override { log::set_sink({}); }

  ipc::CommandResult call(const std::string& name, const Json& args) {
    return dispatcher.dispatch(name, args, context);
  }
  // ok and error record a failure when the outcome is the other one and then answer an empty Json
  // or an empty string, so the test goes on with a value to compare.
  Json ok(const std::string& name, const Json& args) {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : Json();
  }
  std::string error(const std::string& name, const Json& args) {
    auto r = call(name, args);
    EXPECT_FALSE(r.ok()) << name << " answered " << (r.ok() ? r.value().dump() : "");
    return r.ok() ? "" : r.error();
  }
  // Folder imports answer in listing order, which the filesystem decides, so lists are compared
  // after sorting.
  static std::vector<std::string> sorted(const Json& list) {
    std::vector<std::string> out;
    for (const Json& item : list) out.push_back(item.get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir ws;
  TempDir outside;
  AppState state;
  NullSink sink;
  ipc::Dispatcher dispatcher;
  // The host's file dialogs: the fake accepts what they propose unless told otherwise.
  quorvel::testing::FakeFolderPicker picker;
  // Declared after state, sink and picker, so it binds to members that are already built; a test
  // may set its folder_picker to nullptr to run without dialogs.
  ipc::HostContext context{state, sink, &picker, nullptr, nullptr};
  std::vector<std::string> logs;
};

TEST_F(ImportExport, ImportingAFileCleansItsNameAndKeepsItsBytes) {
  const fs::path source = outside.path() / "My: Notes?.md";
  // The length 17 keeps the embedded NUL: "# Title\r\n" is 9 bytes, "\0binary" is 7 and "\xff" is
  // 1, so a CR, a NUL and a non-UTF-8 byte must all survive the import.
  const std::string bytes("# Title\r\n\0binary\xff", 17);
  write_text(source, bytes);
  const Json answer = ok("import_markdown_file", {{"sourcePath", source.string()}, {"destFolder", ws.str()}});
  // The colon and the question mark each become an underscore in the cleaned name.
  EXPECT_EQ(answer, (ws.path() / "My_ Notes_.md").string());
  EXPECT_EQ(read_text(ws.path() / "My_ Notes_.md"), bytes);
  EXPECT_EQ(logs, std::vector<std::string>{"📥 Imported: " + source.string() + " → " + answer.get<std::string>()});
}

TEST_F(ImportExport, ImportedNamesGetAnMdExtensionUnlessTheyEndWithIt) {
  struct Case {
    const char* source_name;
    const char* imported_name;
  };
  const Case kCases[] = {
      {"notes.txt", "notes.txt.md"},
      {"Notes.MD", "Notes.MD.md"},  // the test is case-sensitive
      {"plain", "plain.md"},
      {"ready.md", "ready.md"},
      {".md", "md.md"},  // leading dots are trimmed by the cleaning
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.source_name);
    write_text(outside.path() / c.source_name, c.source_name);
    const Json answer =
        ok("import_markdown_file", {{"sourcePath", (outside / c.source_name)}, {"destFolder", ws.str()}});
    // The dialog accepts the proposed source, so each case imports exactly the file it names.
    EXPECT_EQ(answer, (ws / c.imported_name));
    EXPECT_EQ(read_text(ws.path() / c.imported_name), c.source_name);
  }
}

TEST_F(ImportExport, ImportingOverAnExistingFileReplacesItAndAnswersTheSamePath) {
  fs::create_directory(ws.path() / "docs");
  write_text(ws.path() / "docs" / "a.md", "old and longer");
  write_text(outside.path() / "a.md", "new");
  const Json first = ok("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws / "docs"}});
  // The second call takes the path without a dialog, because the first call remembered it as
  // picked.
  const Json second = ok("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws / "docs"}});
  EXPECT_EQ(first, ws / "docs/a.md");
  EXPECT_EQ(second, first);
  // The old text was longer, so reading exactly "new" shows that none of its tail remains.
  EXPECT_EQ(read_text(ws.path() / "docs" / "a.md"), "new");
}

TEST_F(ImportExport, ImportFileErrors) {
  fs::create_directory(outside.path() / "folder");
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "none.md"}, {"destFolder", ws.str()}}),
            "Source file does not exist: " + (outside / "none.md"));
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "folder"}, {"destFolder", ws.str()}}),
            "Source is not a file: " + (outside / "folder"));
  write_text(outside.path() / "a.md", "");
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", outside.str()}}),
            "Security error: Access denied: path '" + outside.str() + "' is outside workspace '" + ws.str() + "'");
  // A missing destination folder is refused by the guard, because it must exist.
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws / "missing"}}),
            "Security error: Invalid path '" + (ws / "missing") + "': Path is not a directory or does not exist");
  // Importing a workspace file onto itself fails instead of emptying it.
  write_text(ws.path() / "self.md", "content");
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", ws / "self.md"}, {"destFolder", ws.str()}}),
            "Failed to import file: File exists (os error 17)");
  EXPECT_EQ(read_text(ws.path() / "self.md"), "content");
}

TEST_F(ImportExport, CommandsNeedAWorkspace) {
  AppState empty;
  // No workspace is set and no dialog is given. The workspace is read before any dialog is opened,
  // so each command fails with this same text.
  ipc::HostContext bare{empty, sink, nullptr, nullptr, nullptr};
  for (const char* name : {"import_markdown_file", "import_folder"}) {
    auto r = dispatcher.dispatch(name, {{"sourcePath", outside.str()}, {"destFolder", ws.str()}}, bare);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No workspace configured");
  }
  auto r =
      dispatcher.dispatch("export_document", {{"documentPath", ws / "a.md"}, {"destPath", outside / "a.md"}}, bare);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No workspace configured");
}

TEST_F(ImportExport, ImportingAFolderCopiesGitFoldersAndPicturesAndListsEveryFile) {
  const fs::path src = outside.path() / "My Project";
  fs::create_directories(src / ".git" / "refs" / "heads");
  write_text(src / ".git" / "HEAD", "ref: refs/heads/main\n");
  write_text(src / ".git" / "refs" / "heads" / "main", "abc\n");
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  write_text(src / "picture.png", png);
  write_text(src / "readme.md", "# hi");

  // Hidden folders, nested refs and binary pictures are copied like anything else, and every file
  // comes back in the answer, at any depth.
  const Json answer = ok("import_folder", {{"sourcePath", src.string()}, {"destFolder", ws.str()}});
  const fs::path target = ws.path() / "My Project";
  EXPECT_EQ(sorted(answer),
            (std::vector<std::string>{(target / ".git/HEAD").string(), (target / ".git/refs/heads/main").string(),
                                      (target / "picture.png").string(), (target / "readme.md").string()}));
  EXPECT_EQ(read_text(target / "picture.png"), png);
  // A folder import writes one log line, naming the source as given and the target folder.
  EXPECT_EQ(logs, std::vector<std::string>{"📥 Imported folder: " + src.string() + " → " + target.string()});
}

TEST_F(ImportExport, ImportingAFolderTakesItsCleanedNameAndMergesIntoAnExistingOne) {
  const fs::path src = outside.path() / "a:b";
  fs::create_directories(src);
  write_text(src / "new.md", "n");
  fs::create_directories(ws.path() / "a_b");
  write_text(ws.path() / "a_b" / "old.md", "o");
  // A trailing separator on the source still names the folder.
  const Json answer = ok("import_folder", {{"sourcePath", src.string() + "/"}, {"destFolder", ws.str()}});
  // "a:b" is cleaned to "a_b", a folder that already exists, so the copy merges into it; the
  // answer lists old.md too because every file under the target is collected.
  EXPECT_EQ(sorted(answer), (std::vector<std::string>{ws / "a_b/new.md", ws / "a_b/old.md"}));
}

TEST_F(ImportExport, ImportingAFolderIntoItselfIsRefusedBeforeAnythingIsCopied) {
  const fs::path project = ws.path() / "project";
  fs::create_directories(project / "sub" / "deeper");
  write_text(project / "a.md", "a");
  const std::string source = project.string();
  // Each destination gives the target <dest>/project, which lies inside the resolved source, so
  // all three are refused before the guard or any folder creation.
  for (const fs::path& dest : {project, project / "sub", project / "sub" / "deeper"}) {
    SCOPED_TRACE(dest.string());
    EXPECT_EQ(error("import_folder", {{"sourcePath", source}, {"destFolder", dest.string()}}),
              "Cannot import a folder into itself: " + source);
  }
  // Into its own parent the target is the source itself.
  EXPECT_EQ(error("import_folder", {{"sourcePath", source}, {"destFolder", ws.str()}}),
            "Cannot import a folder into itself: " + source);
  // Written differently (through a link) it is still the same folder.
  fs::create_directory_symlink(project, outside.path() / "link");
  // outside/link resolves to project, and the target project/sub/link resolves inside it; the
  // message repeats the source as the caller wrote it.
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "link"}, {"destFolder", (project / "sub").string()}}),
            "Cannot import a folder into itself: " + (outside / "link"));

  EXPECT_FALSE(fs::exists(project / "project"));
  EXPECT_FALSE(fs::exists(project / "sub" / "project"));
  EXPECT_FALSE(fs::exists(project / "sub" / "link"));
  // Refusals leave no target folder behind and write no log line.
  EXPECT_TRUE(logs.empty());

  // A sibling folder is fine.
  fs::create_directories(ws.path() / "other");
  // ws/other/project does not lie within project, so this import goes through.
  EXPECT_EQ(sorted(ok("import_folder", {{"sourcePath", source}, {"destFolder", ws / "other"}})),
            std::vector<std::string>{ws / "other/project/a.md"});
}

TEST_F(ImportExport, ImportingAFolderWithALinkCycleEnds) {
  const fs::path src = outside.path() / "cyclic";
  fs::create_directories(src / "inner");
  write_text(src / "inner" / "n.md", "n");
  fs::create_directory_symlink(src, src / "inner" / "back-to-top");
  fs::create_directory_symlink(src / "inner", src / "inner" / "self");
  const Json answer = ok("import_folder", {{"sourcePath", src.string()}, {"destFolder", ws.str()}});
  // back-to-top leads to the source's top and self leads to inner, both already on the path being
  // copied, so only n.md arrives.
  EXPECT_EQ(sorted(answer), std::vector<std::string>{ws / "cyclic/inner/n.md"});
}

TEST_F(ImportExport, ImportFolderErrors) {
  write_text(outside.path() / "file.md", "");
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "none"}, {"destFolder", ws.str()}}),
            "Source folder does not exist: " + (outside / "none"));
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "file.md"}, {"destFolder", ws.str()}}),
            "Source is not a directory: " + (outside / "file.md"));
  fs::create_directories(outside.path() / "broken");
  fs::create_symlink(outside.path() / "nowhere", outside.path() / "broken" / "dangling.md");
  // The dangling link is followed, so copying it fails with ENOENT and the whole import fails.
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "broken"}, {"destFolder", ws.str()}}),
            "Failed to copy file: No such file or directory (os error 2)");
}

TEST_F(ImportExport, ExportCopiesTheDocumentOutOfTheWorkspace) {
  write_text(ws.path() / "doc.md", "# exported");
  write_text(outside.path() / "old.txt", "to be replaced");
  // An existing file outside the workspace is replaced, and the command answers null.
  EXPECT_EQ(ok("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "old.txt"}}), Json(nullptr));
  EXPECT_EQ(read_text(outside.path() / "old.txt"), "# exported");
  EXPECT_EQ(logs, std::vector<std::string>{"📤 Exported: " + (ws / "doc.md") + " → " + (outside / "old.txt")});
}

TEST_F(ImportExport, ExportToAMissingFolderQuotesTheParent) {
  write_text(ws.path() / "doc.md", "x");
  const std::string missing = outside / "missing";
  // The parent text is quoted by debug_quoted, and no folder is created for it.
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", missing + "/out.md"}}),
            "Destination directory does not exist: \"" + missing + "\"");
  EXPECT_FALSE(fs::exists(missing));
  // A bare file name has an empty parent, which never exists.
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", "out.md"}}),
            "Destination directory does not exist: \"\"");
  // The parent check fails first, so no out.md appears in the process's working folder.
  EXPECT_FALSE(fs::exists("out.md"));
}

TEST_F(ImportExport, ExportErrors) {
  write_text(outside.path() / "secret.md", "s");
  // The document must lie inside the workspace; an outside one is refused before any dialog opens
  // or any file is written.
  EXPECT_EQ(
      error("export_document", {{"documentPath", outside / "secret.md"}, {"destPath", outside / "copy.md"}}),
      "Security error: Access denied: path '" + (outside / "secret.md") + "' is outside workspace '" + ws.str() + "'");
  EXPECT_FALSE(fs::exists(outside.path() / "copy.md"));
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "none.md"}, {"destPath", outside / "copy.md"}}),
            "Document does not exist: " + (ws / "none.md"));
  write_text(ws.path() / "doc.md", "keep");
  // Exporting a document onto itself fails with EEXIST and leaves its text in place.
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", ws / "doc.md"}}),
            "Failed to export document: File exists (os error 17)");
  EXPECT_EQ(read_text(ws.path() / "doc.md"), "keep");
}

// Imports meet links on both sides: links in what is imported, and links already in
// the workspace under the name the import writes. Whatever the case, only folders
// and regular files arrive, nothing is written through a link, and nothing outside
// the workspace changes.
TEST_F(ImportExport, ImportsNeverWriteThroughOrPlaceALink) {
  // victim and victim_dir lie outside the workspace; no case may change victim or add files to
  // victim_dir.
  const fs::path victim = outside.path() / "victim.md";
  const fs::path victim_dir = outside.path() / "victim-dir";
  const fs::path src = outside.path() / "src";
  struct Case {
    const char* name;
    std::function<void()> setup;
    const char* command;
    std::string source;
    std::string expected_error;         // empty: the import succeeds
    // Each expected entry is a path relative to the workspace, then "=", then the file's text;
    // links never appear in this list.
    std::vector<std::string> expected;  // files of the workspace (relative) with their text, "path=text"
  };
  const auto outside_text = [&](const std::string& path) {
    return "Security error: Access denied: path '" + path + "' is outside workspace '" + ws.str() + "'";
  };
  const std::vector<Case> cases = {
      {"a link of the same name leading out",
       [&] { fs::create_symlink(victim, ws.path() / "a.md"); },
       "import_markdown_file",
       (src / "a.md").string(),
       outside_text(ws / "a.md"),
       {}},
      {"a dangling link of the same name leading out",
       [&] { fs::create_symlink(outside.path() / "created.md", ws.path() / "a.md"); },
       "import_markdown_file",
       (src / "a.md").string(),
       outside_text(ws / "a.md"),
       {}},
      {"a link of the same name staying inside: its target is written",
       [&] {
         // a.md is a link to real.md inside the workspace: the guard lets it pass, real.md takes
         // the new bytes, and the link itself stays.
         write_text(ws.path() / "real.md", "old");
         fs::create_symlink("real.md", ws.path() / "a.md");
       },
       "import_markdown_file",
       (src / "a.md").string(),
       "",
       {"real.md=new a"}},
      {"a source that is a link to a file: its bytes arrive as a file",
       [&] { fs::create_symlink(src / "a.md", outside.path() / "link-to-a.md"); },
       "import_markdown_file",
       (outside.path() / "link-to-a.md").string(),
       "",
       {"link-to-a.md=new a"}},
      {"a folder link of the same name leading out",
       [&] { fs::create_directory_symlink(victim_dir, ws.path() / "src"); },
       "import_folder",
       src.string(),
       outside_text(ws / "src"),
       {}},
      {"a link already in the folder merged into",
       [&] {
         fs::create_directories(ws.path() / "src");
         // The import merges into an existing src whose a.md is a link. Each name is opened below
         // the target with O_NOFOLLOW, so the copy fails with ELOOP (os error 40) and the victim
         // is untouched.
         fs::create_symlink(victim, ws.path() / "src" / "a.md");
       },
       "import_folder",
       src.string(),
       "Failed to copy file: Too many levels of symbolic links (os error 40)",
       {}},
      {"links inside the imported folder: followed, only files and folders arrive",
       [&] {
         fs::create_symlink(victim, src / "to-file.md");
         fs::create_directory_symlink(victim_dir, src / "to-folder");
         // The expected list shows the pipe never arrives, while to-file.md brings the victim's
         // text and to-folder becomes a real folder holding v.md.
         ASSERT_EQ(::mkfifo((src / "pipe.md").c_str(), 0600), 0);
       },
       "import_folder",
       src.string(),
       "",
       {"src/a.md=new a", "src/to-file.md=victim", "src/to-folder/v.md=in victim dir"}},
      {"a source folder that is a link",
       [&] { fs::create_directory_symlink(src, outside.path() / "linked-src"); },
       "import_folder",
       (outside.path() / "linked-src").string(),
       "",
       {"linked-src/a.md=new a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The workspace folder itself stays because it is the configured workspace, and only its
    // contents are removed; outside is removed whole and rebuilt by the lines below.
    for (const auto& entry : fs::directory_iterator(ws.path())) fs::remove_all(entry.path());
    fs::remove_all(outside.path());
    fs::create_directories(src);
    fs::create_directories(victim_dir);
    write_text(src / "a.md", "new a");
    write_text(victim, "victim");
    write_text(victim_dir / "v.md", "in victim dir");
    // An ASSERT inside a setup lambda returns only from the lambda; this wrapper turns such a
    // fatal failure into one that stops this test.
    ASSERT_NO_FATAL_FAILURE(c.setup());
    std::vector<std::string> links_before;
    // Links placed by the setup are recorded first, so the later check can tell whether the
    // command added any.
    for (const auto& entry : fs::recursive_directory_iterator(ws.path())) {
      if (entry.is_symlink()) links_before.push_back(entry.path().string());
    }

    const auto r = call(c.command, {{"sourcePath", c.source}, {"destFolder", ws.str()}});
    if (c.expected_error.empty()) {
      EXPECT_TRUE(r.ok()) << r.error();
    } else {
      // value() is streamed only when the assertion fails, which is when r holds an answer.
      ASSERT_FALSE(r.ok()) << r.value().dump();
      EXPECT_EQ(r.error(), c.expected_error);
    }
    std::vector<std::string> files;
    std::vector<std::string> links_after;
    for (const auto& entry : fs::recursive_directory_iterator(ws.path())) {
      // is_symlink is tested first, so a link to a file is never read as one of the workspace's
      // files.
      if (entry.is_symlink()) {
        links_after.push_back(entry.path().string());
      } else if (entry.is_regular_file()) {
        files.push_back(fs::relative(entry.path(), ws.path()).string() + "=" + read_text(entry.path()));
      } else if (!entry.is_directory()) {
        ADD_FAILURE() << "neither file nor folder arrived: " << entry.path();
      }
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.expected);
    EXPECT_EQ(links_after, links_before) << "a link was placed in the workspace";
    EXPECT_EQ(read_text(victim), "victim");
    // An import that wrote through the dangling link ws/a.md would create this file.
    EXPECT_FALSE(fs::exists(outside.path() / "created.md"));
    std::vector<std::string> victim_files;
    for (const auto& entry : fs::directory_iterator(victim_dir)) victim_files.push_back(entry.path().filename());
    EXPECT_EQ(victim_files, std::vector<std::string>{"v.md"});
  }
}

// Import sources and export destinations lie outside the workspace: they are what
// the user picks in the host's own dialogs, which propose the page's path, or a path
// the user picked in them earlier in this run.
TEST_F(ImportExport, OutsidePathsAreTheUsersChoiceInTheHostsDialogs) {
  write_text(ws.path() / "doc.md", "doc");
  write_text(outside.path() / "a.md", "a");
  write_text(outside.path() / "b.md", "b");
  fs::create_directories(outside.path() / "folder");
  write_text(outside.path() / "folder" / "f.md", "f");

  // The user cancels: nothing is read or written.
  picker.cancel_picks = true;
  // With cancel_picks set, the dialog is shown but returns nothing; each command fails with its
  // cancel text and touches no file.
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws.str()}}),
            "No file selected");
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "folder"}, {"destFolder", ws.str()}}),
            "No folder selected");
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "out.md"}}),
            "No destination selected");
  // picks records each dialog as its title followed by the proposed path, so this also shows what
  // the page proposed.
  EXPECT_EQ(picker.picks, (std::vector<std::string>{"Import Markdown File: " + (outside / "a.md"),
                                                    "Import Folder: " + (outside / "folder"),
                                                    "Export Document: " + (outside / "out.md")}));
  EXPECT_FALSE(fs::exists(ws.path() / "a.md"));
  EXPECT_FALSE(fs::exists(ws.path() / "folder"));
  EXPECT_FALSE(fs::exists(outside.path() / "out.md"));

  // The user picks another file than the page proposed: the user's choice is used.
  picker.cancel_picks = false;
  picker.next_pick = outside.path() / "b.md";
  // next_pick replaces the proposal, so b.md is imported although the page named a.md, and b.md is
  // remembered as picked.
  EXPECT_EQ(ok("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws.str()}}), ws / "b.md");
  EXPECT_EQ(read_text(ws.path() / "b.md"), "b");
  EXPECT_FALSE(fs::exists(ws.path() / "a.md"));
  picker.next_pick = outside.path() / "chosen.md";
  EXPECT_EQ(ok("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "out.md"}}), Json(nullptr));
  EXPECT_EQ(read_text(outside.path() / "chosen.md"), "doc");
  EXPECT_FALSE(fs::exists(outside.path() / "out.md"));

  // What the user picked earlier in this run is taken without asking again; what was
  // only proposed is not.
  picker.next_pick.reset();
  picker.picks.clear();
  // b.md and chosen.md were picked earlier in this run, so both commands go ahead without opening
  // a dialog.
  EXPECT_EQ(ok("import_markdown_file", {{"sourcePath", outside / "b.md"}, {"destFolder", ws.str()}}), ws / "b.md");
  EXPECT_EQ(ok("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "chosen.md"}}),
            Json(nullptr));
  EXPECT_TRUE(picker.picks.empty());

  // Without dialogs only earlier choices reach outside.
  context.folder_picker = nullptr;
  // a.md was only proposed and never picked, so without a dialog it cannot be reached.
  EXPECT_EQ(error("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws.str()}}),
            "No file dialog available");
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "out.md"}}),
            "No file dialog available");
  // A path picked earlier still works with no dialog at all.
  EXPECT_EQ(ok("import_markdown_file", {{"sourcePath", outside / "b.md"}, {"destFolder", ws.str()}}), ws / "b.md");
  EXPECT_FALSE(fs::exists(ws.path() / "a.md"));
  EXPECT_FALSE(fs::exists(outside.path() / "out.md"));
}

}  // namespace
}  // namespace quorvel::commands
