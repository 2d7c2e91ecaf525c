// Import and export commands: import_markdown_file, import_folder, export_document.
// The workspace side of each copy goes through the path guard; the outside side is
// deliberately not guarded, since reaching outside the workspace is the point.

#include <filesystem>
#include <string>

#include "commands/fs_copy.hpp"
#include "commands/os_error.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "core/app_state.hpp"
#include "core/log.hpp"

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

// import_destination answers the existing workspace folder an import writes into.
Result<fs::path> import_destination(const std::string& dest_folder, HostContext& ctx) {
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return Result<fs::path>::failure(ws.error());
  const PathResult folder = validate_directory_path(dest_folder, ws.value(), /*must_exist=*/true);
  if (!folder) return Result<fs::path>::failure("Security error: " + folder.error().message());
  return folder.value();
}

CommandResult import_markdown_file(const Args& args, HostContext& ctx) {
  const std::string source = args.string("sourcePath");
  const auto folder = import_destination(args.string("destFolder"), ctx);
  if (!folder) return CommandResult::failure(folder.error());

  if (!exists_following_links(source)) return CommandResult::failure("Source file does not exist: " + source);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return CommandResult::failure("Source is not a file: " + source);

  const auto name = final_name(source);
  if (!name) return CommandResult::failure("Failed to get file name");
  std::string cleaned = sanitize_filename(lossy_utf8(*name));
  if (!cleaned.ends_with(".md")) cleaned += ".md";

  const fs::path destination = folder.value() / cleaned;
  if (std::error_code copy_ec = copy_file_whole(source, destination)) {
    return CommandResult::failure("Failed to import file: " + os_error(copy_ec));
  }
  const std::string answer = path_text(destination);
  log::info(log::kImportExport, "📥 Imported: " + source + " → " + answer);
  return Json(answer);
}

CommandResult import_folder(const Args& args, HostContext& ctx) {
  const std::string source = args.string("sourcePath");
  const auto folder = import_destination(args.string("destFolder"), ctx);
  if (!folder) return CommandResult::failure(folder.error());

  if (!exists_following_links(source)) return CommandResult::failure("Source folder does not exist: " + source);
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return CommandResult::failure("Source is not a directory: " + source);

  const auto name = final_name(source);
  if (!name) return CommandResult::failure("Failed to get folder name");
  const fs::path target = folder.value() / sanitize_filename(lossy_utf8(*name));

  // A target inside the source (the source itself, or one of its sub-folders) would
  // keep finding the folder being written and fill the disk: refuse before copying.
  const fs::path canonical_source = fs::canonical(source, ec);
  if (ec) return CommandResult::failure("Failed to read source directory: " + os_error(ec));
  const fs::path resolved_target = fs::weakly_canonical(target, ec);
  if (ec) return CommandResult::failure("Failed to create destination directory: " + os_error(ec));
  if (is_within(resolved_target, canonical_source)) {
    return CommandResult::failure("Cannot import a folder into itself: " + source);
  }

  if (Status copied = copy_tree(source, target); !copied) return CommandResult::failure(copied.error());
  log::info(log::kImportExport, "📥 Imported folder: " + source + " → " + path_text(target));

  auto files = collect_files(target);
  if (!files) return CommandResult::failure(files.error());
  Json answer = Json::array();
  for (std::string& file : files.value()) answer.push_back(std::move(file));
  return answer;
}

CommandResult export_document(const Args& args, HostContext& ctx) {
  const std::string document = args.string("documentPath");
  const std::string destination = args.string("destPath");
  auto ws = ctx.state.get_workspace_path();
  if (!ws) return CommandResult::failure(ws.error());
  const PathResult resolved = validate_path(document, ws.value());
  if (!resolved) return CommandResult::failure("Security error: " + resolved.error().message());
  if (!exists_following_links(resolved.value())) return CommandResult::failure("Document does not exist: " + document);

  if (const auto parent = parent_text(destination); parent && !exists_following_links(*parent)) {
    return CommandResult::failure("Destination directory does not exist: " + debug_quoted(*parent));
  }
  if (std::error_code copy_ec = copy_file_whole(resolved.value(), destination)) {
    return CommandResult::failure("Failed to export document: " + os_error(copy_ec));
  }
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
