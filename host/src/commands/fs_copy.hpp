#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

// Whole-folder copies and listings for the import commands, and the small path-text
// rules the import and export commands answer with.

namespace quorvel::commands {

// copy_file_whole copies the bytes of `from` (links followed) to `to`, replacing a
// file there, with one operating-system copy (no read/write loop of ours). Copying
// a file onto itself fails instead of emptying it.
std::error_code copy_file_whole(const std::filesystem::path& from, const std::filesystem::path& to);

// copy_tree copies the folder `source` into `target` (created with any missing
// parents): every entry under its own name, hidden ones included; folders, links
// to folders too, by recursion, anything else by copy_file_whole, replacing files
// already there. Entries are taken in listing order; the first failure ends the
// copy and what was copied stays. Errors: "Failed to create destination directory:
// <os error>", "Failed to read source directory: <os error>", "Failed to read
// entry: <os error>", "Failed to copy file: <os error>".
//
// Two things would otherwise never end: a link to a folder that is already on the
// path being copied (a link cycle) is skipped, and so is a source folder that is
// the target being written, or lies inside it (reached through a link).
//
// Only folders and regular files arrive in the target: links in the source are
// followed and what they lead to is copied; pipes, sockets and devices are skipped
// (a pipe would block the copy for ever). In the target nothing is created or
// written through a link: each name is created below the target's descriptor with
// O_NOFOLLOW, so a link already there fails that entry ("Failed to copy file: Too
// many levels of symbolic links (os error 40)").
Status copy_tree(const std::filesystem::path& source, const std::filesystem::path& target);

// copy_tree_into is copy_tree into a target folder that is already open (O_RDONLY |
// O_DIRECTORY, for example one created below the workspace's descriptor), from the
// source folder open as `source_fd`. `source` names the source in log lines. Neither
// descriptor is closed.
Status copy_tree_into(int source_fd, const std::filesystem::path& source, int target_fd);

// collect_files_in is collect_files on a folder that is already open, without
// following links: a link is listed as a file, never entered. `shown` is the path
// text the answers start with. The descriptor is not closed.
Result<std::vector<std::string>> collect_files_in(int folder_fd, const std::filesystem::path& shown);

// collect_files answers the full path of every file under `folder`, at any depth,
// in listing order, folders (links followed, cycles skipped) contributing their own
// files in place. Errors: "Failed to read directory: <os error>", "Failed to read
// entry: <os error>".
Result<std::vector<std::string>> collect_files(const std::filesystem::path& folder);

// is_within answers whether `path` is `folder` or lies below it, comparing whole
// components of the two texts as given (resolve both first).
bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder);

// final_name answers the last component of a path text, ignoring trailing
// separators and "." components ("/a/b/" and "/a/b/." give "b"); nothing for a
// root, an empty text, "." or a text ending in "..".
std::optional<std::string> final_name(std::string_view path);

// parent_text answers a path text without its last component, as written ("a.md"
// gives "", "/a.md" gives "/", "x//y/z.md/" gives "x//y"); nothing for an empty
// text or a root.
std::optional<std::string> parent_text(std::string_view path);

// debug_quoted answers `text` between double quotes with backslashes and quotes
// escaped and control characters written as escapes: C:\a gives "C:\\a".
std::string debug_quoted(std::string_view text);

}  // namespace quorvel::commands
