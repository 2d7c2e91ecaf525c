/*
 * Opens files and folders below a workspace root without leaving it, and offers read, write, copy
 * and removal helpers over raw descriptors. A WorkspaceDir holds an O_PATH descriptor for the
 * root. relative turns an already resolved absolute path into names below the root, and open_at
 * and place_of hand those to open_below. open_below uses openat2 with no links allowed, and falls
 * back for good to walk_open, a name-by-name openat walk, once the kernel answers ENOSYS or a test
 * asks for the walk.
 */
#include "commands/workspace_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

namespace quorvel::commands {
namespace fs = std::filesystem;
namespace {

constexpr unsigned long long kResolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
// openat2 answers EAGAIN when a concurrent rename might have let ".." escape; our
// paths hold no "..", so this is rare, and a few retries settle it.
constexpr int kOpenat2Retries = 8;
// One GiB per call; the copy loop repeats until a call moves nothing.
constexpr std::size_t kCopyChunk = std::size_t{1} << 30;

// Whether the kernel lacks openat2 (learnt from the first ENOSYS) and whether a test
// asked for the walk.
std::atomic<bool> g_no_openat2{false};
std::atomic<bool> g_walk_for_test{false};

bool use_openat2() { return !g_walk_for_test.load(std::memory_order_relaxed) && !g_no_openat2.load(); }

// split answers the names of a relative path without "." pieces.
std::vector<std::string> split(const std::string& relative) {
  // Empty pieces from doubled or trailing slashes are dropped too. Example: "a/./b//c/" gives a,
  // b, c, and "." gives none.
  std::vector<std::string> names;
  for (std::size_t i = 0; i <= relative.size();) {
    const std::size_t j = std::min(relative.find('/', i), relative.size());
    if (j > i && relative.compare(i, j - i, ".") != 0) names.push_back(relative.substr(i, j - i));
    i = j + 1;
  }
  return names;
}

// walk_open opens `relative` below `root` one name at a time. Folders on the way are
// opened with O_PATH | O_DIRECTORY | O_NOFOLLOW, so a link there fails; the last
// name gets O_NOFOLLOW too.
int walk_open(int root, const std::string& relative, int flags, mode_t mode) {
  const std::vector<std::string> names = split(relative);
  if (names.empty()) return ::openat(root, ".", flags | O_NOFOLLOW | O_CLOEXEC, mode);
  UniqueFd held;
  int at = root;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    const int next = ::openat(at, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      const int err = errno;
      struct stat st {};
      // A link where a folder was: the same answer openat2 gives.
      errno = err == ENOTDIR && ::fstatat(at, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                  ? ELOOP
                  : err;
      return -1;
    }
    // Assigning closes the previous folder only after next was opened from it, so the chain stays
    // valid and at ends on the last folder.
    held = UniqueFd(next);
    at = next;
  }
  const int fd = ::openat(at, names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // O_DIRECTORY | O_NOFOLLOW on a link answers ENOTDIR; openat2 says ELOOP.
    errno = err == ENOTDIR && ::fstatat(at, names.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                ? ELOOP
                : err;
    return -1;
  }
  // walk_open added O_NOFOLLOW itself, so the caller's own flags show whether a link was wanted.
  if ((flags & O_PATH) != 0 && (flags & O_NOFOLLOW) == 0) {
    // O_PATH | O_NOFOLLOW opens a link itself; the caller did not ask for that.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
      ::close(fd);
      errno = ELOOP;
      return -1;
    }
  }
  return fd;
}

int openat2_open(int root, const std::string& relative, int flags, mode_t mode) {
  struct open_how how {};
  how.flags = static_cast<unsigned long long>(flags | O_CLOEXEC);
  // O_TMPFILE shares its bits with O_DIRECTORY: test for the whole of it.
  how.mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
  how.resolve = kResolve;
  // attempt runs from 0 to kOpenat2Retries, so EAGAIN is tried nine times before errno is handed
  // back. Any other result returns at once.
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != EAGAIN || attempt == kOpenat2Retries) return static_cast<int>(fd);
  }
}

int open_below(int root, const std::string& relative, int flags, mode_t mode) {
  if (use_openat2()) {
    const int fd = openat2_open(root, relative, flags, mode);
    if (fd >= 0 || errno != ENOSYS) return fd;
    // Only ENOSYS switches to the walk; every other openat2 failure is final and leaves errno for
    // the caller.
    g_no_openat2.store(true);
  }
  return walk_open(root, relative, flags, mode);
}

}  // namespace

void UniqueFd::reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

int UniqueFd::close() {
  // The descriptor is given up before close, so even a failed close leaves the object empty. The
  // answer is 0 or the errno.
  const int rc = ::close(std::exchange(m_fd, -1));
  return rc == 0 ? 0 : errno;
}

SysResult<WorkspaceDir> WorkspaceDir::open(const fs::path& root) {
  const int fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SysResult<WorkspaceDir>::failure(errno);
  return WorkspaceDir(UniqueFd(fd), root);
}

SysResult<std::string> WorkspaceDir::relative(const fs::path& resolved) const {
  // Compares whole components, not string prefixes, so /w/ab is not inside /w/a. Example: root
  // /home/u/W and /home/u/W/Notes/a.md give "Notes/a.md", while /home/u/X gives EXDEV.
  auto r = resolved.begin();
  for (const auto& part : m_root) {
    if (part.empty()) continue;  // a trailing separator
    if (r == resolved.end() || *r != part) return SysResult<std::string>::failure(EXDEV);
    ++r;
  }
  if (r == resolved.end()) return std::string(".");
  std::string out;
  for (; r != resolved.end(); ++r) {
    if (r->empty()) continue;
    // The path must already be resolved; a remaining ".." is refused instead of being passed to
    // the kernel.
    if (*r == "..") return SysResult<std::string>::failure(EXDEV);
    if (!out.empty()) out += '/';
    out += r->native();
  }
  return out.empty() ? std::string(".") : out;
}

SysResult<UniqueFd> WorkspaceDir::open_at(const fs::path& resolved, int flags, mode_t mode) const {
  auto relative_path = relative(resolved);
  if (!relative_path) return SysResult<UniqueFd>::failure(relative_path.error());
  const int fd = open_below(m_fd.get(), relative_path.value(), flags, mode);
  if (fd < 0) return SysResult<UniqueFd>::failure(errno);
  return UniqueFd(fd);
}

SysResult<Place> WorkspaceDir::place_of(const fs::path& resolved) const {
  auto relative_path = relative(resolved);
  if (!relative_path) return SysResult<Place>::failure(relative_path.error());
  const std::string& rel = relative_path.value();
  // For the root itself, the place is its parent folder plus the root's own name, opened directly
  // rather than below the root. The file-system root has no such parent and answers EBUSY.
  if (rel == ".") {
    const fs::path above = m_root.parent_path();
    if (above == m_root || !m_root.has_filename()) return SysResult<Place>::failure(EBUSY);  // the root folder "/"
    const int fd = ::open(above.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SysResult<Place>::failure(errno);
    return Place{UniqueFd(fd), m_root.filename().native()};
  }
  const std::size_t slash = rel.rfind('/');
  // Otherwise the place is the folder part, opened below the root, plus the last name, ready for
  // *at calls on that entry. Example: "Notes/a.md" gives Notes and a.md; "a.md" gives the root and
  // a.md.
  const std::string folder = slash == std::string::npos ? "." : rel.substr(0, slash);
  const int fd = open_below(m_fd.get(), folder, O_PATH | O_DIRECTORY, 0);
  if (fd < 0) return SysResult<Place>::failure(errno);
  return Place{UniqueFd(fd), slash == std::string::npos ? rel : rel.substr(slash + 1)};
}

// O_PATH opens without read permission, so this tests reachability below the root rather than
// readability. A link at any step counts as absent.
bool WorkspaceDir::exists(const fs::path& resolved) const { return open_at(resolved, O_PATH).ok(); }

SysResult<UniqueFd> open_guarded(const PathResult& guarded, int flags, mode_t mode) {
  // Each call opens the root anew from its path, so nothing is kept between calls.
  auto dir = WorkspaceDir::open(guarded.root());
  if (!dir) return SysResult<UniqueFd>::failure(dir.error());
  return dir.value().open_at(guarded.value(), flags, mode);
}

SysResult<Place> place_guarded(const PathResult& guarded) {
  auto dir = WorkspaceDir::open(guarded.root());
  if (!dir) return SysResult<Place>::failure(dir.error());
  return dir.value().place_of(guarded.value());
}

bool exists_guarded(const PathResult& guarded) {
  auto dir = WorkspaceDir::open(guarded.root());
  return dir && dir.value().exists(guarded.value());
}

SysResult<std::string> read_all(int fd) {
  std::string out;
  struct stat st {};
  // The size is used only to reserve space ahead. Reading goes on until read answers 0, so files
  // that grow or report no size still read completely.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysResult<std::string>::failure(errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked; the loop resumes after what was written and retries
    // on EINTR.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int copy_contents(int from, int to) {
  struct stat in {};
  struct stat out {};
  if (::fstat(from, &in) != 0 || ::fstat(to, &out) != 0) return errno;
  // If both sides were the same file, the truncation below would empty it before any byte was
  // read, so that case is refused.
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) return EEXIST;
  if (!S_ISREG(in.st_mode) || !S_ISREG(out.st_mode)) return EINVAL;
  if (::ftruncate(to, 0) != 0) return errno;
  bool kernel_copy = true;
  for (;;) {
    ssize_t n = -1;
    if (kernel_copy) {
      // With null offsets, both descriptors' own file offsets are used and advanced, so copying
      // starts wherever from currently stands.
      n = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernel_copy = false;  // a file system or kernel without it: sendfile does the rest
        continue;
      }
    } else {
      n = ::sendfile(to, from, nullptr, kCopyChunk);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
  }
}

int remove_tree(int folder, const std::string& name) {
  // The cheap cases come first: an empty folder goes at once, and a non-folder is unlinked.
  if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) return 0;
  if (errno == ENOTDIR) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  if (errno != ENOTEMPTY && errno != EEXIST) return errno;
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // Names first, removal after: removing while reading may skip entries.
  std::vector<std::string> names;
  for (;;) {
    // readdir answers null both at the end and on error; clearing errno beforehand tells the two
    // apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view n(entry->d_name);
    if (n != "." && n != "..") names.emplace_back(n);
  }
  const int read_error = errno;
  int err = read_error;
  for (const std::string& child : names) {
    if (err != 0) break;
    if (::unlinkat(::dirfd(dir), child.c_str(), 0) == 0) continue;
    // unlinkat without AT_REMOVEDIR refuses folders with EISDIR, which is the cue to recurse. The
    // first error stops the loop.
    err = errno == EISDIR ? remove_tree(::dirfd(dir), child) : errno;
  }
  ::closedir(dir);
  if (err != 0) return err;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

namespace internal {

void use_component_walk_for_test(bool walk) { g_walk_for_test.store(walk); }

}  // namespace internal

}  // namespace quorvel::commands
