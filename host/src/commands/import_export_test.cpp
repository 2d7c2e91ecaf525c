#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/registry.hpp"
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

class NullSink : public ipc::EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

class ImportExport : public ::testing::Test {
 protected:
  ImportExport() {
    register_import_export(dispatcher);
    EXPECT_TRUE(state.set_workspace_path(ws.str()));
    log::set_sink([this](log::Level, std::string_view target, std::string_view message) {
      if (target == log::kImportExport) logs.emplace_back(message);
    });
  }
  ~ImportExport() override { log::set_sink({}); }

  ipc::CommandResult call(const std::string& name, const Json& args) {
    return dispatcher.dispatch(name, args, context);
  }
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
  ipc::HostContext context{state, sink, nullptr, nullptr, nullptr};
  std::vector<std::string> logs;
};

TEST_F(ImportExport, ImportingAFileCleansItsNameAndKeepsItsBytes) {
  const fs::path source = outside.path() / "My: Notes?.md";
  const std::string bytes("# Title\r\n\0binary\xff", 17);
  write_text(source, bytes);
  const Json answer = ok("import_markdown_file", {{"sourcePath", source.string()}, {"destFolder", ws.str()}});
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
    EXPECT_EQ(answer, (ws / c.imported_name));
    EXPECT_EQ(read_text(ws.path() / c.imported_name), c.source_name);
  }
}

TEST_F(ImportExport, ImportingOverAnExistingFileReplacesItAndAnswersTheSamePath) {
  fs::create_directory(ws.path() / "docs");
  write_text(ws.path() / "docs" / "a.md", "old and longer");
  write_text(outside.path() / "a.md", "new");
  const Json first = ok("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws / "docs"}});
  const Json second = ok("import_markdown_file", {{"sourcePath", outside / "a.md"}, {"destFolder", ws / "docs"}});
  EXPECT_EQ(first, ws / "docs/a.md");
  EXPECT_EQ(second, first);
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

  const Json answer = ok("import_folder", {{"sourcePath", src.string()}, {"destFolder", ws.str()}});
  const fs::path target = ws.path() / "My Project";
  EXPECT_EQ(sorted(answer),
            (std::vector<std::string>{(target / ".git/HEAD").string(), (target / ".git/refs/heads/main").string(),
                                      (target / "picture.png").string(), (target / "readme.md").string()}));
  EXPECT_EQ(read_text(target / "picture.png"), png);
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
  EXPECT_EQ(sorted(answer), (std::vector<std::string>{ws / "a_b/new.md", ws / "a_b/old.md"}));
}

TEST_F(ImportExport, ImportingAFolderIntoItselfIsRefusedBeforeAnythingIsCopied) {
  const fs::path project = ws.path() / "project";
  fs::create_directories(project / "sub" / "deeper");
  write_text(project / "a.md", "a");
  const std::string source = project.string();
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
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "link"}, {"destFolder", (project / "sub").string()}}),
            "Cannot import a folder into itself: " + (outside / "link"));

  EXPECT_FALSE(fs::exists(project / "project"));
  EXPECT_FALSE(fs::exists(project / "sub" / "project"));
  EXPECT_FALSE(fs::exists(project / "sub" / "link"));
  EXPECT_TRUE(logs.empty());

  // A sibling folder is fine.
  fs::create_directories(ws.path() / "other");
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
  EXPECT_EQ(error("import_folder", {{"sourcePath", outside / "broken"}, {"destFolder", ws.str()}}),
            "Failed to copy file: No such file or directory (os error 2)");
}

TEST_F(ImportExport, ExportCopiesTheDocumentOutOfTheWorkspace) {
  write_text(ws.path() / "doc.md", "# exported");
  write_text(outside.path() / "old.txt", "to be replaced");
  EXPECT_EQ(ok("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", outside / "old.txt"}}), Json(nullptr));
  EXPECT_EQ(read_text(outside.path() / "old.txt"), "# exported");
  EXPECT_EQ(logs, std::vector<std::string>{"📤 Exported: " + (ws / "doc.md") + " → " + (outside / "old.txt")});
}

TEST_F(ImportExport, ExportToAMissingFolderQuotesTheParent) {
  write_text(ws.path() / "doc.md", "x");
  const std::string missing = outside / "missing";
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", missing + "/out.md"}}),
            "Destination directory does not exist: \"" + missing + "\"");
  EXPECT_FALSE(fs::exists(missing));
  // A bare file name has an empty parent, which never exists.
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", "out.md"}}),
            "Destination directory does not exist: \"\"");
  EXPECT_FALSE(fs::exists("out.md"));
}

TEST_F(ImportExport, ExportErrors) {
  write_text(outside.path() / "secret.md", "s");
  EXPECT_EQ(
      error("export_document", {{"documentPath", outside / "secret.md"}, {"destPath", outside / "copy.md"}}),
      "Security error: Access denied: path '" + (outside / "secret.md") + "' is outside workspace '" + ws.str() + "'");
  EXPECT_FALSE(fs::exists(outside.path() / "copy.md"));
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "none.md"}, {"destPath", outside / "copy.md"}}),
            "Document does not exist: " + (ws / "none.md"));
  write_text(ws.path() / "doc.md", "keep");
  EXPECT_EQ(error("export_document", {{"documentPath", ws / "doc.md"}, {"destPath", ws / "doc.md"}}),
            "Failed to export document: File exists (os error 17)");
  EXPECT_EQ(read_text(ws.path() / "doc.md"), "keep");
}

}  // namespace
}  // namespace quorvel::commands
