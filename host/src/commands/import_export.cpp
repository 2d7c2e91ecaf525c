// Import and export commands: import_markdown_file, import_folder, export_document.
// The workspace side of each copy goes through the path guard; the outside side is
// not guarded, since reaching outside the workspace is the point, but it is the
// user's choice: a path picked in the host's own dialog (now, or earlier in this
// run), never one the page alone names.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "commands/fs_copy.hpp"
#include "commands/os_error.hpp"
#include "commands/path_args.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/workspace_dir.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"
#include "platform/folder_picker.hpp"

namespace quorvel::commands {
namespace {

namespace fs = std::filesystem;
using ipc::Args;
using ipc::CommandResult;
using ipc::HostContext;
using ipc::Json;

bool exists_following_links(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

using Dialog = platform::FolderPicker::Dialog;

// chosen_outside answers the path outside the workspace that the user chose for this
// command: `requested` itself when the user picked exactly it in one of the host's
// dialogs earlier in this run, else what the user picks now in a dialog that
// proposes it. A page can name any path; only the user's choice is used. Errors:
// "No file dialog available", or `cancelled` when the user cancels.
Result<std::string> chosen_outside(HostContext& ctx, Dialog dialog, const std::string& title,
                                   const std::string& requested, const char* cancelled) {
  if (ctx.state.was_picked(requested)) return requested;
  if (ctx.folder_picker == nullptr) return Result<std::string>::failure("No file dialog available");
  const auto picked = ctx.folder_picker->pick(dialog, title, requested);
  if (!picked) return Result<std::string>::failure(cancelled);
  std::string chosen = path_text(*picked);
  ctx.state.remember_picked(chosen);
  return chosen;
}

// Destination is the workspace folder an import writes into, and the workspace
// text every further path of the import is guarded against.
struct Destination {
  std::string workspace;
  PathResult folder;
};

// Both imports refuse a NUL in either path argument before anything else, then
// guard the destination folder inside the workspace.
Result<Destination> import_destination(const Args& args, HostContext& ctx) {
  for (const char* key : {"sourcePath", "destFolder"}) {
    if (auto refused = nul_argument_refusal(args, key, "Security error: "))
      return Result<Destination>::failure(*refused);
  }
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return Result<Destination>::failure(ws.error());
  PathResult folder = validate_directory_path(args.string("destFolder"), ws.value(), /*must_exist=*/true);
  if (!folder) return Result<Destination>::failure("Security error: " + folder.error().message());
  return Destination{ws.value(), std::move(folder)};
}

CommandResult import_markdown_file(const Args& args, HostContext& ctx) {
  const auto dest = import_destination(args, ctx);
  if (!dest) return CommandResult::failure(dest.error());
  const auto chosen =
      chosen_outside(ctx, Dialog::kOpenFile, "Import Markdown File", args.string("sourcePath"), "No file selected");
  if (!chosen) return CommandResult::failure(chosen.error());
  const std::string& source = chosen.value();

  if (!exists_following_links(source)) return CommandResult::failure("Source file does not exist: " + source);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return CommandResult::failure("Source is not a file: " + source);

  const auto name = final_name(source);
  if (!name) return CommandResult::failure("Failed to get file name");
  std::string cleaned = sanitize_filename(lossy_utf8(*name));
  if (!cleaned.ends_with(".md")) cleaned += ".md";

  // The final name comes from the source, so the workspace may already hold a link
  // of that name: the whole path is guarded like any other write, and the file is
  // created below the workspace's descriptor, never through a link.
  const fs::path destination = dest.value().folder.value() / cleaned;
  const std::string answer = path_text(destination);
  const PathResult target = validate_path(answer, dest.value().workspace);
  if (!target) return CommandResult::failure("Security error: " + target.error().message());

  // The source is opened once and checked again as opened: a link swapped in after
  // the test above still brings only a regular file's bytes.
  UniqueFd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in) return CommandResult::failure("Failed to import file: " + os_error(errno));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return CommandResult::failure("Failed to import file: " + os_error(errno));
  if (!S_ISREG(st.st_mode)) return CommandResult::failure("Source is not a file: " + source);
  auto out = open_guarded(target, O_WRONLY | O_CREAT, st.st_mode & 07777);
  if (!out) return CommandResult::failure("Failed to import file: " + os_error(out.error()));
  // Importing a workspace file onto itself fails (EEXIST) instead of emptying it.
  int err = copy_contents(in.get(), out.value().get());
  if (const int closed = out.value().close(); err == 0) err = closed;
  if (err != 0) return CommandResult::failure("Failed to import file: " + os_error(err));
  log::info(log::kImportExport, "📥 Imported: " + source + " → " + answer);
  return Json(answer);
}

CommandResult import_folder(const Args& args, HostContext& ctx) {
  const auto dest = import_destination(args, ctx);
  if (!dest) return CommandResult::failure(dest.error());
  const auto chosen =
      chosen_outside(ctx, Dialog::kOpenFolder, "Import Folder", args.string("sourcePath"), "No folder selected");
  if (!chosen) return CommandResult::failure(chosen.error());
  const std::string& source = chosen.value();

  if (!exists_following_links(source)) return CommandResult::failure("Source folder does not exist: " + source);
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return CommandResult::failure("Source is not a directory: " + source);

  const auto name = final_name(source);
  if (!name) return CommandResult::failure("Failed to get folder name");
  const fs::path target = dest.value().folder.value() / sanitize_filename(lossy_utf8(*name));

  // A target inside the source (the source itself, or one of its sub-folders) would
  // keep finding the folder being written and fill the disk: refuse before copying.
  const fs::path canonical_source = fs::canonical(source, ec);
  if (ec) return CommandResult::failure("Failed to read source directory: " + os_error(ec));
  const fs::path resolved_target = fs::weakly_canonical(target, ec);
  if (ec) return CommandResult::failure("Failed to create destination directory: " + os_error(ec));
  if (is_within(resolved_target, canonical_source)) {
    return CommandResult::failure("Cannot import a folder into itself: " + source);
  }

  // The target's name comes from the source: guarded like any other write, then
  // created and opened below the workspace's descriptor without following a link.
  const PathResult guarded = validate_path(path_text(target), dest.value().workspace);
  if (!guarded) return CommandResult::failure("Security error: " + guarded.error().message());
  auto place = place_guarded(guarded);
  if (!place) return CommandResult::failure("Failed to create destination directory: " + os_error(place.error()));
  const char* target_name = place.value().name.c_str();
  if (::mkdirat(place.value().folder.get(), target_name, 0777) != 0 && errno != EEXIST) {
    return CommandResult::failure("Failed to create destination directory: " + os_error(errno));
  }
  UniqueFd target_fd(
      ::openat(place.value().folder.get(), target_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!target_fd) return CommandResult::failure("Failed to create destination directory: " + os_error(errno));
  UniqueFd source_fd(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!source_fd) return CommandResult::failure("Failed to read source directory: " + os_error(errno));

  if (Status copied = copy_tree_into(source_fd.get(), source, target_fd.get()); !copied) {
    return CommandResult::failure(copied.error());
  }
  log::info(log::kImportExport, "📥 Imported folder: " + source + " → " + path_text(target));

  auto files = collect_files_in(target_fd.get(), target);
  if (!files) return CommandResult::failure(files.error());
  Json answer = Json::array();
  for (std::string& file : files.value()) answer.push_back(std::move(file));
  return answer;
}

CommandResult export_document(const Args& args, HostContext& ctx) {
  if (auto refused = nul_argument_refusal(args, "documentPath", "Security error: "))
    return CommandResult::failure(*refused);
  if (auto refused = nul_argument_refusal(args, "destPath", "Security error: "))
    return CommandResult::failure(*refused);
  const std::string document = args.string("documentPath");
  const std::string requested_destination = args.string("destPath");
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return CommandResult::failure(ws.error());
  const PathResult resolved = validate_path(document, ws.value());
  if (!resolved) return CommandResult::failure("Security error: " + resolved.error().message());
  if (!exists_guarded(resolved)) return CommandResult::failure("Document does not exist: " + document);
  const auto chosen =
      chosen_outside(ctx, Dialog::kSaveFile, "Export Document", requested_destination, "No destination selected");
  if (!chosen) return CommandResult::failure(chosen.error());
  const std::string& destination = chosen.value();

  if (const auto parent = parent_text(destination); parent && !exists_following_links(*parent)) {
    return CommandResult::failure("Destination directory does not exist: " + debug_quoted(*parent));
  }
  auto in = open_guarded(resolved, O_RDONLY | O_NONBLOCK);
  if (!in) return CommandResult::failure("Failed to export document: " + os_error(in.error()));
  struct stat st {};
  if (::fstat(in.value().get(), &st) != 0)
    return CommandResult::failure("Failed to export document: " + os_error(errno));
  // The destination lies outside the workspace, where the user chose it: it is
  // opened as named.
  UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, st.st_mode & 07777));
  if (!out) return CommandResult::failure("Failed to export document: " + os_error(errno));
  int err = copy_contents(in.value().get(), out.get());
  if (const int closed = out.close(); err == 0) err = closed;
  if (err != 0) return CommandResult::failure("Failed to export document: " + os_error(err));
  log::info(log::kImportExport, "📤 Exported: " + document + " → " + destination);
  return Json(nullptr);
}

}  // namespace

void register_import_export(ipc::Dispatcher& dispatcher) {
  dispatcher.add("import_markdown_file", import_markdown_file);
  dispatcher.add("import_folder", import_folder);
  dispatcher.add("export_document", export_document);
}

}  // namespace quorvel::commands
