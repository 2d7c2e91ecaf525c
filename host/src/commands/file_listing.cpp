/*
 * Builds the page's view of one folder level. read_listing_of walks the directory stream, drops
 * hidden names and non-".md" files, and stats each kept entry without following links. It fills a
 * FileInfo with a repaired name, a caller-relative path and a change token from modified_text. The
 * two sort functions then order the entries, and the to_json overloads turn them into the array
 * answered to the page; the rvalue overload moves the strings instead of copying them.
 */
#include "commands/file_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "commands/os_error.hpp"
#include "commands/path_guard.hpp"
#include "commands/utf8.hpp"

namespace quorvel::commands {
namespace {

// Seconds from 1601-01-01 (the epoch of the change token) to 1970-01-01.
constexpr std::int64_t kEpochDifferenceSeconds = 11644473600;
// A change token counts 100-nanosecond intervals, so there are 10^7 per second.
constexpr std::int64_t kIntervalsPerSecond = 10'000'000;

bool ends_with_md(std::string_view name) { return name.size() >= 3 && name.substr(name.size() - 3) == ".md"; }

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

ipc::Json to_json(const FileInfo& info) {
  ipc::Json json = ipc::Json::object();
  json["name"] = info.name;
  json["path"] = info.path;
  json["size"] = info.size;
  json["modified"] = info.modified;
  json["is_directory"] = info.is_directory;
  return json;
}

ipc::Json to_json(const std::vector<FileInfo>& infos) {
  ipc::Json array = ipc::Json::array();
  for (const auto& info : infos) array.push_back(to_json(info));
  return array;
}

ipc::Json to_json(std::vector<FileInfo>&& infos) {
  ipc::Json array = ipc::Json::array();
  // Works on the underlying array and object containers directly, to reserve space and emplace
  // fields without a copy per entry; the moved-from vector is cleared at the end.
  auto& items = array.get_ref<ipc::Json::array_t&>();
  items.reserve(infos.size());
  for (auto& info : infos) {
    ipc::Json json = ipc::Json::object();
    auto& fields = json.get_ref<ipc::Json::object_t&>();
    fields.reserve(5);
    fields.emplace("name", std::move(info.name));
    fields.emplace("path", std::move(info.path));
    fields.emplace("size", info.size);
    fields.emplace("modified", std::move(info.modified));
    fields.emplace("is_directory", info.is_directory);
    items.push_back(std::move(json));
  }
  infos.clear();
  return array;
}

std::string modified_text(const struct timespec& mtime) {
  // Example: tv_sec 0 and tv_nsec 250000000 give (0 + 11644473600) × 10^7 + 2500000 =
  // 116444736002500000. Each step checks for int64 overflow, and nanoseconds below one interval
  // are dropped by the division.
  std::int64_t intervals = 0;
  // Times before 1601 or beyond what 64 bits of intervals hold have no token.
  if (__builtin_add_overflow(static_cast<std::int64_t>(mtime.tv_sec), kEpochDifferenceSeconds, &intervals) ||
      __builtin_mul_overflow(intervals, kIntervalsPerSecond, &intervals) ||
      __builtin_add_overflow(intervals, static_cast<std::int64_t>(mtime.tv_nsec / 100), &intervals) || intervals < 0) {
    return "Unknown";
  }
  return "SystemTime { intervals: " + std::to_string(intervals) + " }";
}

std::string join_text(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder text gives the bare name; "docs" and "docs/" both give "docs/a.md".
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

Result<std::vector<FileInfo>> read_listing(const std::filesystem::path& folder, std::string_view caller_path) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Result<std::vector<FileInfo>>::failure("Failed to read directory: " + os_error(errno));
  return read_listing_of(fd, caller_path);
}

Result<std::vector<FileInfo>> read_listing_of(int folder_fd, std::string_view caller_path) {
  using R = Result<std::vector<FileInfo>>;
  // fdopendir takes over folder_fd only on success, so the failure branch closes it here; on
  // success the DirCloser closes it with the stream.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folder_fd));
  if (!dir) {
    const int err = errno;
    ::close(folder_fd);
    return R::failure("Failed to read directory: " + os_error(err));
  }
  const int fd = ::dirfd(dir.get());
  std::vector<FileInfo> entries;
  for (;;) {
    // errno is cleared before each readdir because a null answer means either the end of the
    // stream (errno still 0) or a read error.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return R::failure("Failed to read entry: " + os_error(errno));
      break;
    }
    const std::string_view raw(entry->d_name);
    if (raw.front() == '.') continue;  // hidden entries, and "." and ".."
    // d_type spares the lstat of names that are skipped anyway.
    const bool maybe_directory = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
    // Entries with DT_UNKNOWN type, or named ".md", go on to the lstat. The real type comes from
    // st_mode below, so a link to a folder counts as a file and is dropped unless its name ends in
    // ".md".
    if (!maybe_directory && !ends_with_md(raw)) continue;
    struct stat st {};
    // fstatat is relative to the stream's own descriptor and does not follow links, so the entry
    // is judged by itself; one failing entry fails the whole listing.
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return R::failure("Failed to read entry: " + os_error(errno));
    }
    const bool is_directory = S_ISDIR(st.st_mode);
    if (!is_directory && !ends_with_md(raw)) continue;
    FileInfo info;
    info.name = lossy_utf8(raw);
    info.path = join_text(caller_path, info.name);
    info.size = is_directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    info.modified = modified_text(st.st_mtim);
    info.is_directory = is_directory;
    entries.push_back(std::move(info));
  }
  return entries;
}

void sort_for_workspace_files(std::vector<FileInfo>& entries) {
  // Each name is lower-cased once, not at every comparison.
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const auto& e : entries) keys.push_back(utf8::to_lower(e.name));
  // Indices are sorted instead of the entries so that keys[i] stays paired with entries[i]; the
  // entries are then moved into the new order.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    // Returning a's flag when the flags differ puts folders before files; equal keys keep their
    // readdir order because the sort is stable.
    if (entries[a].is_directory != entries[b].is_directory) return entries[a].is_directory;
    return keys[a] < keys[b];
  });
  std::vector<FileInfo> sorted;
  sorted.reserve(entries.size());
  for (const std::size_t i : order) sorted.push_back(std::move(entries[i]));
  entries = std::move(sorted);
}

void sort_for_workspace_contents(std::vector<FileInfo>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const FileInfo& a, const FileInfo& b) {
    if (a.is_directory != b.is_directory) return a.is_directory;
    // Plain std::string comparison, so "Zeta" sorts before "alpha".
    return a.name < b.name;
  });
}

}  // namespace quorvel::commands
