/*
 * Copies and lists folder trees, and splits path text. copy_tree opens the source and target
 * folders, then copy_folder walks them through descriptors (openat, fstatat, mkdirat), so each
 * step is relative to a folder already opened rather than re-resolved from a path. It remembers
 * the device and inode of the source folders on the current path and of every target folder it
 * writes into, and skips a folder link leading to either. collect_files lists by path, detecting
 * cycles with canonical forms, while collect_files_in lists through descriptors and never follows
 * folder links. final_name, parent_text and is_within work on path text alone, and debug_quoted
 * escapes text for display.
 */
#include "commands/fs_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include "commands/file_io.hpp"
#include "commands/os_error.hpp"
#include "commands/path_guard.hpp"
#include "commands/workspace_dir.hpp"
#include "core/log.hpp"

namespace quorvel::commands {
namespace fs = std::filesystem;
namespace {

// Walk is what one recursive listing remembers: the canonical folders on the
// current path (a link back to one of them is a cycle).
struct Walk {
  // Pushed on entering a folder and popped after its listing succeeds; on an error the whole walk
  // is abandoned, so nothing pops it.
  std::vector<fs::path> on_path;

  // A linear search, since the path holds at most one entry per nesting level.
  bool is_on_path(const fs::path& canonical) const {
    for (const auto& p : on_path) {
      if (p == canonical) return true;
    }
    return false;
  }
};

// canonical_child answers the canonical form of a folder entry whose parent's
// canonical form is known: only a link needs resolving.
fs::path canonical_child(const fs::directory_entry& entry, const fs::path& canonical_parent, std::error_code& ec) {
  // A non-link's canonical path is its parent's canonical path plus its name, which saves a
  // canonical call; if the link test itself fails, ec is set and the caller treats the joined path
  // as a failure.
  if (!entry.is_symlink(ec)) return canonical_parent / entry.path().filename();
  return fs::canonical(entry.path(), ec);
}

// FolderId names a folder by device and inode: what a link leads to is compared
// without resolving paths that may change meanwhile.
using FolderId = std::pair<dev_t, ino_t>;

// CopyWalk is what one descriptor-based copy remembers: the source folders on the
// current path (a link back to one is a cycle) and the target folders it writes
// into (reading one of them would feed the copy its own output).
struct CopyWalk {
  // Pushed on entering a source folder and popped when its listing finishes.
  std::vector<FolderId> on_path;
  // Every target folder the copy has opened; it is never pruned, so a source link leading into any
  // of them is skipped.
  std::set<FolderId> written;
};

Status copy_failure(int err) { return Status::failure("Failed to copy file: " + os_error(err)); }

// copy_entry_file copies the regular file `name` of `source_fd` (links followed) to
// the same name below `target_fd`, never through a link there.
Status copy_entry_file(int source_fd, const char* name, int target_fd) {
  // O_NONBLOCK keeps the open from waiting if the name has meanwhile become a FIFO.
  UniqueFd in(::openat(source_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in) return copy_failure(errno);
  struct stat st {};
  // The mode comes from the descriptor actually opened, not from the earlier look-up by name.
  if (::fstat(in.get(), &st) != 0) return copy_failure(errno);
  // Only permission bits are carried over; O_NOFOLLOW makes the open fail if the target name is a
  // link.
  UniqueFd out(::openat(target_fd, name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
  if (!out) return copy_failure(errno);
  if (const int err = copy_contents(in.get(), out.get())) return copy_failure(err);
  // The close result is checked because write errors can first surface on close.
  if (const int err = out.close()) return copy_failure(err);
  return ok_status();
}

// open_target_folder creates (an existing one is fine) and opens the folder `name`
// below `target_fd`, never through a link.
SysResult<UniqueFd> open_target_folder(int target_fd, const char* name) {
  // An existing folder is accepted; O_DIRECTORY with O_NOFOLLOW then makes the open fail if the
  // name is a link or not a folder.
  if (::mkdirat(target_fd, name, 0777) != 0 && errno != EEXIST) return SysResult<UniqueFd>::failure(errno);
  const int fd = ::openat(target_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return SysResult<UniqueFd>::failure(errno);
  return UniqueFd(fd);
}

// The target is recorded in `written` before any listing, so a source link pointing at the copy's
// own output is skipped rather than read back into it.
Status copy_folder(int source_fd, const fs::path& source, int target_fd, CopyWalk& walk) {
  struct stat st {};
  if (::fstat(target_fd, &st) != 0)
    return Status::failure("Failed to create destination directory: " + os_error(errno));
  walk.written.insert({st.st_dev, st.st_ino});
  if (::fstat(source_fd, &st) != 0) return Status::failure("Failed to read source directory: " + os_error(errno));
  // The listing gets its own descriptor: closedir closes it, the caller keeps source_fd.
  const int list_fd = ::openat(source_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return Status::failure("Failed to read source directory: " + os_error(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(list_fd), &::closedir);
  if (!dir) {
    const int err = errno;
    ::close(list_fd);
    return Status::failure("Failed to read source directory: " + os_error(err));
  }
  walk.on_path.emplace_back(st.st_dev, st.st_ino);
  for (;;) {
    // Cleared so that a null readdir can be told apart: the end of the listing or an error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return Status::failure("Failed to read entry: " + os_error(errno));
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat target {};
    // Flag 0 follows links, so a link to a folder is copied as a real folder and a link to a file
    // as file contents.
    if (::fstatat(source_fd, entry->d_name, &target, 0) != 0) return copy_failure(errno);  // a dangling link
    if (S_ISDIR(target.st_mode)) {
      const FolderId id{target.st_dev, target.st_ino};
      // Example: a link inside the source that leads back to the source itself matches the first
      // on_path entry; a link to the target matches `written`; either is skipped with a warning.
      if (std::find(walk.on_path.begin(), walk.on_path.end(), id) != walk.on_path.end() ||
          walk.written.count(id) != 0) {
        log::warn(log::kImportExport,
                  "⚠️ Skipped a folder link that leads back into the copy: " + path_text(source / name));
        continue;
      }
      UniqueFd child(::openat(source_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!child) return Status::failure("Failed to read source directory: " + os_error(errno));
      auto made = open_target_folder(target_fd, entry->d_name);
      if (!made) return Status::failure("Failed to create destination directory: " + os_error(made.error()));
      if (Status copied = copy_folder(child.get(), source / name, made.value().get(), walk); !copied) return copied;
    } else if (S_ISREG(target.st_mode)) {
      if (Status copied = copy_entry_file(source_fd, entry->d_name, target_fd); !copied) return copied;
    } else {
      log::warn(log::kImportExport, "⚠️ Skipped what is neither a file nor a folder: " + path_text(source / name));
    }
  }
  walk.on_path.pop_back();
  return ok_status();
}

// Appends shown/name for every entry that is not a folder, including links of any kind, in readdir
// order; folders are entered depth first.
Status collect_open_folder(int folder_fd, const fs::path& shown, std::vector<std::string>& files) {
  const int list_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return Status::failure("Failed to read directory: " + os_error(errno));
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(list_fd), &::closedir);
  if (!dir) {
    const int err = errno;
    ::close(list_fd);
    return Status::failure("Failed to read directory: " + os_error(err));
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return Status::failure("Failed to read entry: " + os_error(errno));
      return ok_status();
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    // Some file systems leave d_type unknown; fstatat without following links decides then, so a
    // link to a folder still counts as a file.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(folder_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return Status::failure("Failed to read entry: " + os_error(errno));
      }
      is_folder = S_ISDIR(st.st_mode);
    }
    if (!is_folder) {
      files.push_back(path_text(shown / name));
      continue;
    }
    // O_NOFOLLOW makes the open fail if the entry was swapped for a link after the type check.
    UniqueFd child(::openat(folder_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) return Status::failure("Failed to read directory: " + os_error(errno));
    if (Status listed = collect_open_folder(child.get(), shown / name, files); !listed) return listed;
  }
}

// is_directory follows links, so a folder link is entered unless its canonical form is already
// among the folders being listed above it; a failed type test counts the entry as a file.
Status collect_folder(const fs::path& folder, const fs::path& canonical_folder, Walk& walk,
                      std::vector<std::string>& files) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return Status::failure("Failed to read directory: " + os_error(ec));
  walk.on_path.push_back(canonical_folder);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) {
      std::error_code link_ec;
      const fs::path canonical = canonical_child(entry, canonical_folder, link_ec);
      if (link_ec) return Status::failure("Failed to read entry: " + os_error(link_ec));
      // Only the current path is checked, so one folder reached through two links on separate
      // branches is listed twice.
      if (walk.is_on_path(canonical)) continue;  // a link cycle
      if (Status listed = collect_folder(entry.path(), canonical, walk, files); !listed) return listed;
    } else {
      files.push_back(path_text(entry.path()));
    }
  }
  // The error from a failed increment ends the loop and is reported here.
  if (ec) return Status::failure("Failed to read entry: " + os_error(ec));
  walk.on_path.pop_back();
  return ok_status();
}

}  // namespace

// Overwrites an existing target and returns an empty error code on success.
std::error_code copy_file_whole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return ec;
}

// The target must exist before it is opened; both top-level opens follow links, unlike the walk
// below them.
Status copy_tree(const fs::path& source, const fs::path& target) {
  if (Status made = make_directories(target); !made) {
    return Status::failure("Failed to create destination directory: " + made.error());
  }
  UniqueFd target_fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target_fd) return Status::failure("Failed to create destination directory: " + os_error(errno));
  UniqueFd source_fd(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!source_fd) return Status::failure("Failed to read source directory: " + os_error(errno));
  return copy_tree_into(source_fd.get(), source, target_fd.get());
}

Status copy_tree_into(int source_fd, const fs::path& source, int target_fd) {
  CopyWalk walk;
  return copy_folder(source_fd, source, target_fd, walk);
}

// The caller keeps ownership of folder_fd; listing works on a separate descriptor.
Result<std::vector<std::string>> collect_files_in(int folder_fd, const fs::path& shown) {
  std::vector<std::string> files;
  if (Status listed = collect_open_folder(folder_fd, shown, files); !listed) {
    return Result<std::vector<std::string>>::failure(listed.error());
  }
  return files;
}

Result<std::vector<std::string>> collect_files(const fs::path& folder) {
  using R = Result<std::vector<std::string>>;
  std::error_code ec;
  // Fails for a folder that does not exist, so a missing folder is a read error.
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return R::failure("Failed to read directory: " + os_error(ec));
  Walk walk;
  std::vector<std::string> files;
  if (Status listed = collect_folder(folder, canonical, walk, files); !listed) return R::failure(listed.error());
  return files;
}

// A component-wise prefix test on the text as given, with no normalising: "/w/x" is within "/w/"
// (its final empty component is ignored), "/w/xy" is not within "/w/x", and a path equals-folder
// case is within.
bool is_within(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // "a/b/" ends in an empty component
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

namespace {

// trim_end drops trailing separators and "." components, keeping a leading "." and
// a root.
std::string_view trim_end(std::string_view text) {
  // Examples: "a/b//" gives "a/b", "a/./" gives "a", "./" gives ".", and "/." gives "/".
  for (;;) {
    if (text.size() > 1 && text.back() == '/') {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text.ends_with("/.")) {
      text.remove_suffix(1);
    } else {
      return text;
    }
  }
}

// True for "/" and also for "//" and longer runs of slashes.
bool is_root(std::string_view text) { return !text.empty() && text.find_first_not_of('/') == std::string_view::npos; }

}  // namespace

// Examples: "a/b/" gives "b"; "", "/", "..", "a/.." and "." give no name.
std::optional<std::string> final_name(std::string_view path) {
  const std::string_view trimmed = trim_end(path);
  if (trimmed.empty() || is_root(trimmed)) return std::nullopt;
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

// Examples: "a" gives an empty parent, "/a" gives "/", "a/b/" and "a//b" give "a", while "", "/"
// and "//" give none.
std::optional<std::string> parent_text(std::string_view path) {
  const std::string_view trimmed = trim_end(path);
  if (trimmed.empty() || is_root(trimmed)) return std::nullopt;
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = trimmed.substr(0, slash);
  if (parent.empty()) return std::string("/");
  parent = trim_end(parent);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent);
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace quorvel::commands
