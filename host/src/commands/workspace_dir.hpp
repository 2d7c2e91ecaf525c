#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "commands/path_guard.hpp"

// Descriptor-relative access to the workspace. The guard (path_guard.hpp) decides
// which path a command may use; this module makes sure the file it then opens,
// creates, renames or removes is the one the guard looked at. Between the check and
// the use another program may swap a folder or file of the workspace for a link to
// somewhere else; every use here walks from a descriptor of the workspace folder
// and follows no link at all, so such a swap makes the call fail instead of
// reaching outside.
//
//   auto dir = WorkspaceDir::open(guarded.root());
//   auto fd = dir.value().open_at(guarded.value(), O_RDONLY);
//   if (!fd) return fail("Failed to read file: " + os_error(fd.error()));

namespace quorvel::commands {

// UniqueFd owns one file descriptor and closes it when destroyed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  // release hands the descriptor over to the caller.
  int release() { return std::exchange(m_fd, -1); }
  void reset();
  // close closes now and answers close's errno (0 on success): the last close of a
  // written file can carry a delayed write error.
  int close();

 private:
  int m_fd = -1;
};

// SysResult is a value or the errno of the system call that failed.
template <typename T>
class SysResult {
 public:
  SysResult(T value) : m_data(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  static SysResult failure(int err) { return SysResult(Errno{err}); }

  bool ok() const { return m_data.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Precondition: ok().
  T& value() & { return std::get<0>(m_data); }
  const T& value() const& { return std::get<0>(m_data); }
  T&& value() && { return std::get<0>(std::move(m_data)); }
  // Precondition: !ok().
  int error() const { return std::get<1>(m_data).value; }

 private:
  struct Errno {
    int value;
  };
  explicit SysResult(Errno e) : m_data(std::in_place_index<1>, e) {}
  std::variant<T, Errno> m_data;
};

// Place is one entry of a folder: the open folder (an O_PATH descriptor) and the
// entry's name in it, for the calls that act on a name (rename, unlink, mkdir).
struct Place {
  UniqueFd folder;
  std::string name;
};

// WorkspaceDir holds a descriptor of the workspace folder. Every operation takes
// an absolute path inside it as the guard answered it (canonical: no links, no "."
// or ".." pieces) and reaches it from the descriptor, one name at a time, never
// following a link: a link met on the way or at the end fails with ELOOP (or
// ENOTDIR), a path that is not below the root with EXDEV. Uses openat2 with
// RESOLVE_BENEATH, RESOLVE_NO_MAGICLINKS and RESOLVE_NO_SYMLINKS where the kernel
// has it, and otherwise an openat walk with O_NOFOLLOW on every name; both give the
// same answers. Thread-safe; move-only.
class WorkspaceDir {
 public:
  // open answers a handle on `root`, the canonical workspace folder.
  static SysResult<WorkspaceDir> open(const std::filesystem::path& root);

  // open_at opens `resolved` with `flags` (and `mode` when creating); O_CLOEXEC is
  // added. A final link fails even without O_NOFOLLOW, except that O_PATH together
  // with O_NOFOLLOW opens the link itself.
  SysResult<UniqueFd> open_at(const std::filesystem::path& resolved, int flags, mode_t mode = 0) const;

  // place_of answers the folder that holds `resolved`, reached as open_at does, and
  // the final name. The workspace folder itself lives in the folder above the root,
  // which is opened by its path: the system refuses every change of the workspace
  // folder a command can ask for (moving it into itself, removing it as a file).
  SysResult<Place> place_of(const std::filesystem::path& resolved) const;

  // exists answers whether `resolved` exists without following a link anywhere.
  bool exists(const std::filesystem::path& resolved) const;

  const std::filesystem::path& root() const { return m_root; }

 private:
  WorkspaceDir(UniqueFd fd, std::filesystem::path root) : m_fd(std::move(fd)), m_root(std::move(root)) {}
  // relative answers `resolved` relative to the root ("." for the root itself), or
  // nothing when it does not lie below it.
  SysResult<std::string> relative(const std::filesystem::path& resolved) const;

  UniqueFd m_fd;
  std::filesystem::path m_root;
};

// open_guarded, place_guarded and exists_guarded are open_at, place_of and exists
// on the workspace a guard answer was checked against (`guarded.root()`).
// Precondition: guarded.ok().
SysResult<UniqueFd> open_guarded(const PathResult& guarded, int flags, mode_t mode = 0);
SysResult<Place> place_guarded(const PathResult& guarded);
bool exists_guarded(const PathResult& guarded);

// read_all reads an open file to its end.
SysResult<std::string> read_all(int fd);

// write_all writes every byte; answers 0 or the errno.
int write_all(int fd, std::string_view bytes);

// copy_contents replaces the content of the open file `to` with that of the open
// file `from` (kernel copies: copy_file_range, else sendfile). Both must be regular
// files (else EINVAL); the same file on both sides fails with EEXIST before
// anything is truncated. Answers 0 or the errno.
int copy_contents(int from, int to);

// remove_tree removes the entry `name` of the open folder `folder` and, for a
// folder, everything below it. Links are removed, never followed. Answers 0 or the
// errno of the first failure (what was removed before stays removed).
int remove_tree(int folder, const std::string& name);

namespace internal {

// Test seam: makes every WorkspaceDir use the openat walk, as on a kernel without
// openat2 (true), or openat2 where the kernel has it (false, the default). The
// program never sets it; tests run the same cases both ways.
void use_component_walk_for_test(bool walk);

}  // namespace internal

}  // namespace quorvel::commands
