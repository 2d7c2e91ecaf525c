#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "ipc/command.hpp"

// One level of a workspace folder as the page sees it: the entries kept, their
// JSON shape and the two orders in which the commands answer them.

namespace quorvel::commands {

// FileInfo is one entry of a folder listing.
struct FileInfo {
  std::string name;           // the entry's name, invalid UTF-8 replaced by U+FFFD
  std::string path;           // the folder as the caller sent it, a separator and the name
  std::uint64_t size = 0;     // bytes; 0 for folders
  std::string modified;       // "SystemTime { intervals: <n> }", an opaque change token
  bool is_directory = false;  // a link to a folder counts as a file
};

// to_json answers {name, path, size, modified, is_directory} in that order.
ipc::Json to_json(const FileInfo& info);
ipc::Json to_json(const std::vector<FileInfo>& infos);
// The same, moving the texts out of `infos` (listings of thousands of entries).
ipc::Json to_json(std::vector<FileInfo>&& infos);

// read_listing reads `folder` one level deep and keeps what the page works with:
// folders and files whose name ends in ".md" (case-sensitive), nothing whose name
// begins with ".". `caller_path` is the folder text used to build each entry's
// `path`. One lstat per kept entry, nothing more. Errors: "Failed to read
// directory: <os error>", "Failed to read entry: <os error>".
Result<std::vector<FileInfo>> read_listing(const std::filesystem::path& folder, std::string_view caller_path);

// read_listing_of is read_listing on a folder already open for reading (O_RDONLY |
// O_DIRECTORY); it takes over `folder_fd` and closes it.
Result<std::vector<FileInfo>> read_listing_of(int folder_fd, std::string_view caller_path);

// sort_for_workspace_files orders folders first, then by the lower-cased name
// compared byte by byte (stable).
void sort_for_workspace_files(std::vector<FileInfo>& entries);

// sort_for_workspace_contents orders folders first, then by the name's bytes as
// stored (upper-case before lower-case; stable).
void sort_for_workspace_contents(std::vector<FileInfo>& entries);

// modified_text renders a modification time as 100-nanosecond intervals since
// 1601-01-01 00:00 UTC: "SystemTime { intervals: 133...0 }"; "Unknown" for a time
// that cannot be expressed so.
std::string modified_text(const struct timespec& mtime);

// join_text joins a folder text and a name with "/" unless the folder text already
// ends with one; the folder text is kept as sent.
std::string join_text(std::string_view folder, std::string_view name);

}  // namespace quorvel::commands
