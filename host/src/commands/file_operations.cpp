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
#include "commands/path_args.hpp"
#include "commands/path_guard.hpp"
#include "commands/registry.hpp"
#include "commands/utf8.hpp"
#include "commands/workspace_config.hpp"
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

// Prefixes placed before the guard's refusal text; the two-path commands say which argument was
// refused.
constexpr const char* kSecurity = "Security error: ";
constexpr const char* kSecuritySource = "Security error (source): ";
constexpr const char* kSecurityDestination = "Security error (destination): ";

CommandResult fail(std::string message) { return CommandResult::failure(std::move(message)); }

// `refused` must hold an error; its message follows the prefix, as in "Security error: " plus the
// guard's text.
CommandResult refuse(const char* prefix, const PathResult& refused) { return fail(prefix + refused.error().message()); }

void info(const std::string& message) { log::info(log::kFileOperations, message); }

// A byte comparison, so it is case-sensitive: "A.MD" does not end with ".md".
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// stat follows links, so a dangling link counts as missing.
bool path_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// rename_guarded renames with replace semantics; answers 0 or the errno.
int rename_guarded(const PathResult& from, const PathResult& to) {
  // Each guarded path becomes a folder descriptor plus a final name, and renameat works on those.
  // The source is placed first, so its error is the one answered when both fail. An existing
  // target is replaced as with rename.
  auto source = place_guarded(from);
  if (!source) return source.error();
  auto target = place_guarded(to);
  if (!target) return target.error();
  if (::renameat(source.value().folder.get(), source.value().name.c_str(), target.value().folder.get(),
                 target.value().name.c_str()) != 0) {
    return errno;
  }
  return 0;
}

// Canonical form of an existing path; nothing when it cannot be resolved.
std::optional<fs::path> canonical(const std::string& path) {
  std::error_code ec;
  // fs::canonical resolves links and needs every part to exist; a relative text is resolved
  // against the process's current folder.
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return resolved;
}

// Compares path components, not characters. With root /w/ws, /w/ws/a is inside, /w/ws2 is not, and
// the root itself is. Both arguments are canonical at the one call site, so no ".." part remains.
bool inside(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (const auto& part : root) {
    if (c == candidate.end() || *c != part) return false;
    ++c;
  }
  return true;
}

CommandResult select_workspace_folder(const Args&, HostContext& context) {
  // A null picker fails the command before any dialog is shown.
  if (context.folder_picker == nullptr) return fail("No folder picker available");
  const auto picked = context.folder_picker->pick_folder("Select Workspace Folder");
  if (!picked) return fail("No folder selected");
  // Stored and answered as the dialog returned it: the guard canonicalizes the
  // workspace itself at every use.
  std::string path = path_text(*picked);
  // set_workspace_path can refuse; its error text is answered unchanged and nothing is logged.
  if (auto stored = context.state.set_workspace_path(path); !stored) return fail(stored.error());
  info("📂 Workspace selected: " + path);
  return Json(path);
}

CommandResult list_workspace_files(const Args& args, HostContext& context) {
  // A NUL byte in the argument is refused before any path work, with the security prefix.
  if (auto refused = nul_argument_refusal(args, "workspacePath", kSecurity)) return fail(*refused);
  const std::string folder = args.string("workspacePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  // The requested folder and the stored workspace are both canonicalized, so inside() compares
  // resolved paths; a folder that cannot be resolved fails here as "Invalid workspace path".
  const auto requested = canonical(folder);
  if (!requested) return fail("Invalid workspace path");
  const auto root = canonical(ws.value());
  if (!root) return fail("Invalid configured workspace");
  if (!inside(*requested, *root)) {
    log::warn(log::kFileOperations, "⚠️ Attempted to list files outside workspace: " + folder);
    return fail("Access denied: path outside workspace");
  }
  if (!path_exists(*requested)) return fail("Workspace path does not exist");
  // The listing is opened beneath the workspace descriptor rather than by path, and release()
  // hands the descriptor to read_listing_of, which closes it on both its success and failure
  // paths.
  auto dir = WorkspaceDir::open(*root);
  if (!dir) return fail("Failed to read directory: " + os_error(dir.error()));
  auto opened = dir.value().open_at(*requested, O_RDONLY | O_DIRECTORY);
  if (!opened) return fail("Failed to read directory: " + os_error(opened.error()));
  // Entry paths are built from the folder text as sent, not from the canonical form, so the page
  // gets back paths in its own spelling.
  auto entries = read_listing_of(opened.value().release(), folder);
  if (!entries) return fail(entries.error());
  sort_for_workspace_files(entries.value());
  return to_json(std::move(entries.value()));
}

CommandResult save_document_to_file(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "filePath", kSecurity)) return fail(*refused);
  std::string path = args.string("filePath");
  const std::string content = args.string("content");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  // Only the lower-case suffix counts here; the guard's own test is case-insensitive,
  // so "Notes.MD" is saved as "Notes.MD.md".
  if (!ends_with(path, ".md")) path += ".md";
  // The guard accepts only the "md" extension for the target.
  const auto target = validate_file_path(path, ws.value(), {"md"});
  if (!target) return refuse(kSecurity, target);
  // O_TRUNC replaces an existing document's content at open, before the write; a later write or
  // close error is reported as a save failure.
  auto file = open_guarded(target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!file) return fail("Failed to save file: " + os_error(file.error()));
  if (const int err = write_all(file.value().get(), content)) return fail("Failed to save file: " + os_error(err));
  if (const int err = file.value().close()) return fail("Failed to save file: " + os_error(err));
  info("💾 Saved document: " + path_text(target.value()));
  return Json(nullptr);
}

CommandResult load_document_from_file(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "filePath", kSecurity)) return fail(*refused);
  const std::string path = args.string("filePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto source = validate_path(path, ws.value());
  if (!source) return refuse(kSecurity, source);
  // O_NONBLOCK: a pipe placed in the workspace answers empty instead of hanging.
  auto file = open_guarded(source, O_RDONLY | O_NONBLOCK);
  if (!file) return fail("Failed to read file: " + os_error(file.error()));
  auto text = read_all(file.value().get());
  if (!text) return fail("Failed to read file: " + os_error(text.error()));
  // Content that is not UTF-8 is refused after reading, because the answer is a JSON string.
  if (!utf8::is_valid(text.value())) return fail("Failed to read file: stream did not contain valid UTF-8");
  info("📄 Loaded document: " + path_text(source.value()));
  return Json(std::move(text.value()));
}

CommandResult create_new_file(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "workspacePath", kSecurity)) return fail(*refused);
  const std::string folder = args.string("workspacePath");
  const std::string file_name = args.string("fileName");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  // The folder must pass the directory guard before the name is used; the name is then sanitized
  // and gets ".md" appended when it lacks the lower-case suffix.
  const auto resolved_folder = validate_directory_path(folder, ws.value(), true);
  if (!resolved_folder) return refuse(kSecurity, resolved_folder);
  std::string name = sanitize_filename(file_name);
  if (!ends_with(name, ".md")) name += ".md";
  const fs::path target = resolved_folder.value() / name;

  std::string title = name;
  // Removes every ".md" from the title, resuming the search at the erase point: "notes.md" gives
  // "notes" and "a.md.md" gives "a".
  for (std::size_t at = title.find(".md"); at != std::string::npos; at = title.find(".md", at)) title.erase(at, 3);

  // O_EXCL makes "already exists" and the creation one step, so two calls cannot
  // both create the file, and an existing link is never followed.
  auto dir = WorkspaceDir::open(resolved_folder.root());
  if (!dir) return fail("Failed to create file: " + os_error(dir.error()));
  auto file = dir.value().open_at(target, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (!file) {
    // EEXIST gets a fixed message; every other errno keeps the system's text.
    if (file.error() == EEXIST) return fail("File already exists");
    return fail("Failed to create file: " + os_error(file.error()));
  }
  int err = write_all(file.value().get(), "# " + title + "\n\nStart writing...");
  // The file is closed either way; the close error is kept only when the write succeeded, so the
  // first failure is the one reported.
  if (const int closed = file.value().close(); err == 0) err = closed;
  if (err != 0) return fail("Failed to write file content: " + os_error(err));
  // The created path is answered so the page can refer to the new file.
  const std::string text = path_text(target);
  info("✨ Created new file: " + text);
  return Json(text);
}

CommandResult delete_file(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "filePath", kSecurity)) return fail(*refused);
  const std::string path = args.string("filePath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto target = validate_path(path, ws.value());
  if (!target) return refuse(kSecurity, target);
  // The extension is taken from the validated path's final name; a name without one is refused
  // before anything is removed.
  const auto extension = file_extension(target.value().filename().native());
  if (!extension) return fail("File has no extension - cannot delete");
  if (*extension != "md") return fail("Can only delete markdown (.md) files");
  auto place = place_guarded(target);
  if (!place) return fail("Failed to delete file: " + os_error(place.error()));
  // Flag 0 makes unlinkat remove only non-folders, so a folder named like a document fails with
  // the system's error.
  if (::unlinkat(place.value().folder.get(), place.value().name.c_str(), 0) != 0) {
    return fail("Failed to delete file: " + os_error(errno));
  }
  info("🗑️ Deleted file: " + path_text(target.value()));
  return Json(nullptr);
}

CommandResult rename_file(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "oldPath", kSecuritySource)) return fail(*refused);
  if (auto refused = nul_argument_refusal(args, "newPath", kSecurityDestination)) return fail(*refused);
  const std::string old_path = args.string("oldPath");
  const std::string new_path = args.string("newPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto from = validate_path(old_path, ws.value());
  if (!from) return refuse(kSecuritySource, from);
  const auto to = validate_path(new_path, ws.value());
  if (!to) return refuse(kSecurityDestination, to);
  // Existence is checked through the guard first, so a missing source gets its own message with
  // the path as sent.
  if (!exists_guarded(from)) return fail("File does not exist: " + old_path);
  if (const int err = rename_guarded(from, to)) return fail("Failed to rename file: " + os_error(err));
  info("✅ Renamed: " + path_text(from.value()) + " → " + path_text(to.value()));
  return Json(nullptr);
}

CommandResult rename_directory(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "oldPath", kSecuritySource)) return fail(*refused);
  if (auto refused = nul_argument_refusal(args, "newPath", kSecurityDestination)) return fail(*refused);
  const std::string old_path = args.string("oldPath");
  const std::string new_path = args.string("newPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto from = validate_directory_path(old_path, ws.value(), true);
  if (!from) return refuse(kSecuritySource, from);
  const auto to = validate_path(new_path, ws.value());
  if (!to) return refuse(kSecurityDestination, to);
  // There is no separate existence check here; a missing source surfaces as the rename's own
  // errno.
  if (const int err = rename_guarded(from, to)) return fail("Failed to rename directory: " + os_error(err));
  info("✅ Renamed directory: " + path_text(from.value()) + " → " + path_text(to.value()));
  return Json(nullptr);
}

CommandResult delete_directory(const Args& args, HostContext& context) {
  if (auto refused = nul_argument_refusal(args, "path", kSecurity)) return fail(*refused);
  const std::string path = args.string("path");
  // `recursive` chooses between remove_tree and a single unlinkat that removes only an empty
  // folder.
  const bool recursive = args.boolean("recursive");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return fail(ws.error());
  const auto target = validate_directory_path(path, ws.value(), true);
  if (!target) return refuse(kSecurity, target);
  // The target is compared with the canonical workspace, and deleting the root is refused before
  // anything is removed.
  const auto root = canonical(ws.value());
  if (!root) return fail("Invalid workspace");
  if (target.value() == *root) return fail("Cannot delete the workspace root directory");
  // The target is placed once for both branches; a placement failure is reported with the branch's
  // own message.
  auto place = place_guarded(target);
  if (recursive) {
    // Folder by folder from descriptors: a folder swapped for a link on the way is
    // removed as a link, never followed.
    const int err = place ? remove_tree(place.value().folder.get(), place.value().name) : place.error();
    if (err != 0) return fail("Failed to delete directory recursively: " + os_error(err));
    info("🗑️ Deleted directory (recursive): " + path_text(target.value()));
  } else {
    if (!place) return fail("Failed to delete directory: " + os_error(place.error()));
    // AT_REMOVEDIR removes only an empty folder; one with content fails with the system's error.
    if (::unlinkat(place.value().folder.get(), place.value().name.c_str(), AT_REMOVEDIR) != 0) {
      return fail("Failed to delete directory: " + os_error(errno));
    }
    info("🗑️ Deleted directory: " + path_text(target.value()));
  }
  return Json(nullptr);
}

// Both validated paths of a copy or move, kept for the operation and the command's log line.
struct Transfer {
  PathResult from;
  PathResult to;
};

// Checks shared by copy_file and move_file.
Result<Transfer> transfer_paths(const Args& args, HostContext& context) {
  // The checks run in a fixed order and the first failure is answered: NUL bytes in both
  // arguments, the workspace, each path through the guard with its own prefix, then the source's
  // existence.
  if (auto refused = nul_argument_refusal(args, "sourcePath", kSecuritySource))
    return Result<Transfer>::failure(*refused);
  if (auto refused = nul_argument_refusal(args, "destPath", kSecurityDestination))
    return Result<Transfer>::failure(*refused);
  const std::string source = args.string("sourcePath");
  const std::string destination = args.string("destPath");
  const auto ws = context.state.get_workspace_path();
  if (!ws) return Result<Transfer>::failure(ws.error());
  const auto from = validate_path(source, ws.value());
  if (!from) return Result<Transfer>::failure(kSecuritySource + from.error().message());
  const auto to = validate_path(destination, ws.value());
  if (!to) return Result<Transfer>::failure(kSecurityDestination + to.error().message());
  if (!exists_guarded(from)) return Result<Transfer>::failure("Source file does not exist: " + source);
  return Transfer{from, to};
}

// copy_guarded copies the bytes of one guarded file over another (created with the
// source's permissions when missing); copying a file onto itself fails with EEXIST
// instead of emptying it. Answers 0 or the errno.
int copy_guarded(const PathResult& from, const PathResult& to) {
  auto source = open_guarded(from, O_RDONLY | O_NONBLOCK);
  if (!source) return source.error();
  struct stat st {};
  if (::fstat(source.value().get(), &st) != 0) return errno;
  // st_mode & 07777 keeps the permission bits and drops the file type; the mode applies only when
  // O_CREAT makes the file.
  auto target = open_guarded(to, O_WRONLY | O_CREAT, st.st_mode & 07777);
  if (!target) return target.error();
  if (const int err = copy_contents(source.value().get(), target.value().get())) return err;
  // The target's close result is the answer, so a deferred write error is reported; the source is
  // closed by its UniqueFd.
  return target.value().close();
}

CommandResult copy_file(const Args& args, HostContext& context) {
  const auto paths = transfer_paths(args, context);
  if (!paths) return fail(paths.error());
  const Transfer& t = paths.value();
  if (const int err = copy_guarded(t.from, t.to)) return fail("Failed to copy file: " + os_error(err));
  info("📋 Copied: " + path_text(t.from.value()) + " → " + path_text(t.to.value()));
  return Json(nullptr);
}

CommandResult move_file(const Args& args, HostContext& context) {
  const auto paths = transfer_paths(args, context);
  if (!paths) return fail(paths.error());
  const Transfer& t = paths.value();
  // A move is a single renameat, so an existing destination is replaced and no bytes are copied.
  if (const int err = rename_guarded(t.from, t.to)) return fail("Failed to move file: " + os_error(err));
  info("📦 Moved: " + path_text(t.from.value()) + " → " + path_text(t.to.value()));
  return Json(nullptr);
}

CommandResult file_exists(const Args& args, HostContext& context) {
  // A NUL byte is not an error for this command; it logs the refused subject and answers false, as
  // a path refused by the guard does below.
  if (nul_argument_refusal(args, "path", kSecurity)) {
    log::warn(log::kFileOperations,
              "⚠️ file_exists called with path outside workspace: " + nul_refusal(args.string("path"))->subject);
    return Json(false);
  }
  const std::string path = args.string("path");
  const auto ws = context.state.get_workspace_path();
  // A missing workspace is still answered as an error, unlike a refused path.
  if (!ws) return fail(ws.error());
  const auto target = validate_path(path, ws.value());
  if (!target) {
    log::warn(log::kFileOperations, "⚠️ file_exists called with path outside workspace: " + path);
    return Json(false);
  }
  return Json(exists_guarded(target));
}

CommandResult save_workspace_config(const Args& args, HostContext& context) {
  // A config that does not convert is thrown as ipc::ArgumentError naming the argument and the
  // command, instead of being answered as a command failure.
  const auto config = config_from_json(args.object("config"));
  if (!config) {
    throw ipc::ArgumentError("invalid args `config` for command `save_workspace_config`: " + config.error());
  }
  // save_config_file answers the path it wrote, which is used only for the log line.
  const auto file = save_config_file(context, kConfigFileName, to_json(config.value()));
  if (!file) return fail(file.error());
  info("⚙️ Saved workspace config to " + path_text(file.value()));
  return Json(nullptr);
}

CommandResult load_workspace_config(const Args&, HostContext& context) {
  const auto folder = config_folder(context, false);
  if (!folder) return fail(folder.error());
  const fs::path file = folder.value() / kConfigFileName;
  // A missing config file answers null rather than an error.
  if (!path_exists(file)) return Json(nullptr);
  const auto text = read_file(file);
  if (!text) return fail("Failed to read config: " + text.error());
  // Read and parse failures are answered with distinct prefixes.
  const auto config = parse_config_text(text.value());
  if (!config) return fail("Failed to parse config: " + config.error());
  info("⚙️ Loaded workspace config from " + path_text(file));
  return to_json(config.value());
}

}  // namespace

// Binds each command name to its handler; a handler not added here cannot be invoked through the
// dispatcher.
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
