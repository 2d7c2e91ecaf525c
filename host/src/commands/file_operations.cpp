// The document file commands on the picked workspace folder, and the first
// generation of the workspace configuration file. Every path from the page goes
// through the path guard before the disk is touched; diagnostics go to the log
// target app_lib::commands::file_operations.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "commands/file_io.hpp"
#include "commands/file_listing.hpp"
#include "commands/os_error.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/utf8.hpp"
#include "commands/workspace_config.hpp"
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

constexpr const char* kSecurity = "Security error: ";
constexpr const char* kSecuritySource = "Security error (source): ";
constexpr const char* kSecurityDestination = "Security error (destination): ";

CommandResult fail(std::string message) { return CommandResult::failure(std::move(message)); }

CommandResult refuse(const char* prefix, const PathResult& refused) { return fail(prefix + refused.error().message()); }

void info(const std::string& message) { log::info(log::kFileOperations, message); }

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Canonical form of an existing path; nothing when it cannot be resolved.
std::optional<fs::path> canonical(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

bool inside(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (const auto& part : root) {
    if (c == candidate.end() || *c != part) return false;
    ++c;
  }
  return true;
}

CommandResult select_workspace_folder(const Args&, HostContext& context) {
  if (context.folder_picker == nullptr) return fail("No folder picker available");
  const auto picked = context.folder_picker->pick_folder("Select Workspace Folder");
  if (!picked) return fail("No folder selected");
  // Stored and answered as the dialog returned it: the guard canonicalizes the
  // workspace itself at every use.
  std::string path = path_text(*picked);
  if (auto stored = context.state.set_workspace_path(path); !stored) return fail(stored.error());
  info("📂 Workspace selected: " + path);
  return Json(path);
}

CommandResult list_workspace_files(const Args& args, HostContext& context) {
  const std::string folder = args.string("workspacePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto requested = canonical(folder);
  if (!requested) return fail("Invalid workspace path");
  const auto root = canonical(ws.value());
  if (!root) return fail("Invalid configured workspace");
  if (!inside(*requested, *root)) {
    log::warn(log::kFileOperations, "⚠️ Attempted to list files outside workspace: " + folder);
    return fail("Access denied: path outside workspace");
  }
  if (!path_exists(*requested)) return fail("Workspace path does not exist");
  auto entries = read_listing(*requested, folder);
  if (!entries) return fail(entries.error());
  sort_for_workspace_files(entries.value());
  return to_json(std::move(entries.value()));
}

CommandResult save_document_to_file(const Args& args, HostContext& context) {
  std::string path = args.string("filePath");
  const std::string content = args.string("content");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  // Only the lower-case suffix counts here; the guard's own test is case-insensitive,
  // so "Notes.MD" is saved as "Notes.MD.md".
  if (!ends_with(path, ".md")) path += ".md";
  const auto target = validate_file_path(path, ws.value(), {"md"});
  if (!target) return refuse(kSecurity, target);
  if (auto written = write_file(target.value(), content); !written) {
    return fail("Failed to save file: " + written.error());
  }
  info("💾 Saved document: " + path_text(target.value()));
  return Json(nullptr);
}

CommandResult load_document_from_file(const Args& args, HostContext& context) {
  const std::string path = args.string("filePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto source = validate_path(path, ws.value());
  if (!source) return refuse(kSecurity, source);
  auto text = read_file(source.value());
  if (!text) return fail("Failed to read file: " + text.error());
  if (!utf8::is_valid(text.value())) return fail("Failed to read file: stream did not contain valid UTF-8");
  info("📄 Loaded document: " + path_text(source.value()));
  return Json(std::move(text.value()));
}

CommandResult create_new_file(const Args& args, HostContext& context) {
  const std::string folder = args.string("workspacePath");
  const std::string file_name = args.string("fileName");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto resolved_folder = validate_directory_path(folder, ws.value(), true);
  if (!resolved_folder) return refuse(kSecurity, resolved_folder);
  std::string name = sanitize_filename(file_name);
  if (!ends_with(name, ".md")) name += ".md";
  const fs::path target = resolved_folder.value() / name;

  std::string title = name;
  for (std::size_t at = title.find(".md"); at != std::string::npos; at = title.find(".md", at)) title.erase(at, 3);

  // O_EXCL makes "already exists" and the creation one step, so two calls cannot
  // both create the file, and an existing link is never followed.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return fail("File already exists");
    return fail("Failed to create file: " + os_error(errno));
  }
  ::close(fd);
  if (auto written = write_file(target, "# " + title + "\n\nStart writing..."); !written) {
    return fail("Failed to write file content: " + written.error());
  }
  const std::string text = path_text(target);
  info("✨ Created new file: " + text);
  return Json(text);
}

CommandResult delete_file(const Args& args, HostContext& context) {
  const std::string path = args.string("filePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto target = validate_path(path, ws.value());
  if (!target) return refuse(kSecurity, target);
  const auto extension = file_extension(target.value().filename().native());
  if (!extension) return fail("File has no extension - cannot delete");
  if (*extension != "md") return fail("Can only delete markdown (.md) files");
  if (::unlink(target.value().c_str()) != 0) return fail("Failed to delete file: " + os_error(errno));
  info("🗑️ Deleted file: " + path_text(target.value()));
  return Json(nullptr);
}

CommandResult rename_file(const Args& args, HostContext& context) {
  const std::string old_path = args.string("oldPath");
  const std::string new_path = args.string("newPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto from = validate_path(old_path, ws.value());
  if (!from) return refuse(kSecuritySource, from);
  const auto to = validate_path(new_path, ws.value());
  if (!to) return refuse(kSecurityDestination, to);
  if (!path_exists(from.value())) return fail("File does not exist: " + old_path);
  if (::rename(from.value().c_str(), to.value().c_str()) != 0) {
    return fail("Failed to rename file: " + os_error(errno));
  }
  info("✅ Renamed: " + path_text(from.value()) + " → " + path_text(to.value()));
  return Json(nullptr);
}

CommandResult rename_directory(const Args& args, HostContext& context) {
  const std::string old_path = args.string("oldPath");
  const std::string new_path = args.string("newPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto from = validate_directory_path(old_path, ws.value(), true);
  if (!from) return refuse(kSecuritySource, from);
  const auto to = validate_path(new_path, ws.value());
  if (!to) return refuse(kSecurityDestination, to);
  if (::rename(from.value().c_str(), to.value().c_str()) != 0) {
    return fail("Failed to rename directory: " + os_error(errno));
  }
  info("✅ Renamed directory: " + path_text(from.value()) + " → " + path_text(to.value()));
  return Json(nullptr);
}

CommandResult delete_directory(const Args& args, HostContext& context) {
  const std::string path = args.string("path");
  const bool recursive = args.boolean("recursive");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto target = validate_directory_path(path, ws.value(), true);
  if (!target) return refuse(kSecurity, target);
  const auto root = canonical(ws.value());
  if (!root) return fail("Invalid workspace");
  if (target.value() == *root) return fail("Cannot delete the workspace root directory");
  if (recursive) {
    std::error_code ec;
    fs::remove_all(target.value(), ec);
    if (ec) return fail("Failed to delete directory recursively: " + os_error(ec));
    info("🗑️ Deleted directory (recursive): " + path_text(target.value()));
  } else {
    if (::rmdir(target.value().c_str()) != 0) return fail("Failed to delete directory: " + os_error(errno));
    info("🗑️ Deleted directory: " + path_text(target.value()));
  }
  return Json(nullptr);
}

struct Transfer {
  fs::path from;
  fs::path to;
};

// Checks shared by copy_file and move_file.
Result<Transfer> transfer_paths(const Args& args, HostContext& context) {
  const std::string source = args.string("sourcePath");
  const std::string destination = args.string("destPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return Result<Transfer>::failure(ws.error());
  const auto from = validate_path(source, ws.value());
  if (!from) return Result<Transfer>::failure(kSecuritySource + from.error().message());
  const auto to = validate_path(destination, ws.value());
  if (!to) return Result<Transfer>::failure(kSecurityDestination + to.error().message());
  if (!path_exists(from.value())) return Result<Transfer>::failure("Source file does not exist: " + source);
  return Transfer{from.value(), to.value()};
}

CommandResult copy_file(const Args& args, HostContext& context) {
  const auto paths = transfer_paths(args, context);
  if (!paths) return fail(paths.error());
  std::error_code ec;
  // Copying a file onto itself is refused by the library instead of truncating it.
  fs::copy_file(paths.value().from, paths.value().to, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail("Failed to copy file: " + os_error(ec));
  info("📋 Copied: " + path_text(paths.value().from) + " → " + path_text(paths.value().to));
  return Json(nullptr);
}

CommandResult move_file(const Args& args, HostContext& context) {
  const auto paths = transfer_paths(args, context);
  if (!paths) return fail(paths.error());
  if (::rename(paths.value().from.c_str(), paths.value().to.c_str()) != 0) {
    return fail("Failed to move file: " + os_error(errno));
  }
  info("📦 Moved: " + path_text(paths.value().from) + " → " + path_text(paths.value().to));
  return Json(nullptr);
}

CommandResult file_exists(const Args& args, HostContext& context) {
  const std::string path = args.string("path");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto target = validate_path(path, ws.value());
  if (!target) {
    log::warn(log::kFileOperations, "⚠️ file_exists called with path outside workspace: " + path);
    return Json(false);
  }
  return Json(path_exists(target.value()));
}

CommandResult save_workspace_config(const Args& args, HostContext& context) {
  const auto config = config_from_json(args.object("config"));
  if (!config) {
    throw ipc::ArgumentError("invalid args `config` for command `save_workspace_config`: " + config.error());
  }
  const auto file = save_config_file(context, kConfigFileName, to_json(config.value()));
  if (!file) return fail(file.error());
  info("⚙️ Saved workspace config to " + path_text(file.value()));
  return Json(nullptr);
}

CommandResult load_workspace_config(const Args&, HostContext& context) {
  const auto folder = config_folder(context, false);
  if (!folder) return fail(folder.error());
  const fs::path file = folder.value() / kConfigFileName;
  if (!path_exists(file)) return Json(nullptr);
  const auto text = read_file(file);
  if (!text) return fail("Failed to read config: " + text.error());
  const auto config = parse_config_text(text.value());
  if (!config) return fail("Failed to parse config: " + config.error());
  info("⚙️ Loaded workspace config from " + path_text(file));
  return to_json(config.value());
}

}  // namespace

void register_file_operations(ipc::Dispatcher& dispatcher) {
  dispatcher.add("select_workspace_folder", select_workspace_folder);
  dispatcher.add("list_workspace_files", list_workspace_files);
  dispatcher.add("save_document_to_file", save_document_to_file);
  dispatcher.add("load_document_from_file", load_document_from_file);
  dispatcher.add("create_new_file", create_new_file);
  dispatcher.add("delete_file", delete_file);
  dispatcher.add("rename_file", rename_file);
  dispatcher.add("rename_directory", rename_directory);
  dispatcher.add("delete_directory", delete_directory);
  dispatcher.add("copy_file", copy_file);
  dispatcher.add("move_file", move_file);
  dispatcher.add("file_exists", file_exists);
  dispatcher.add("save_workspace_config", save_workspace_config);
  dispatcher.add("load_workspace_config", load_workspace_config);
}

}  // namespace quorvel::commands
