#include "commands/fs_copy.hpp"

#include <cstdio>
#include <unordered_set>

#include "commands/os_error.hpp"
#include "commands/path_guard.hpp"
#include "core/log.hpp"

namespace quorvel::commands {
namespace fs = std::filesystem;
namespace {

// Walk is what one recursive copy or listing remembers: the canonical folders on
// the current path (a link back to one of them is a cycle) and, for a copy, the
// canonical folders it writes into (reading one of them would feed the copy its
// own output).
struct Walk {
  std::vector<fs::path> on_path;
  std::unordered_set<std::string> written;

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
  if (!entry.is_symlink(ec)) return canonical_parent / entry.path().filename();
  return fs::canonical(entry.path(), ec);
}

Status copy_folder(const fs::path& source, const fs::path& canonical_source, const fs::path& target, Walk& walk) {
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return Status::failure("Failed to create destination directory: " + os_error(ec));
  fs::path canonical_target = fs::canonical(target, ec);
  if (ec) return Status::failure("Failed to create destination directory: " + os_error(ec));
  walk.written.insert(canonical_target.native());

  fs::directory_iterator it(source, ec);
  if (ec) return Status::failure("Failed to read source directory: " + os_error(ec));
  walk.on_path.push_back(canonical_source);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const fs::path destination = target / entry.path().filename();
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) {  // links followed
      std::error_code link_ec;
      const fs::path canonical = canonical_child(entry, canonical_source, link_ec);
      if (link_ec) return Status::failure("Failed to read entry: " + os_error(link_ec));
      if (walk.is_on_path(canonical) || walk.written.count(canonical.native()) != 0) {
        log::warn(log::kImportExport,
                  "⚠️ Skipped a folder link that leads back into the copy: " + path_text(entry.path()));
        continue;
      }
      if (Status copied = copy_folder(entry.path(), canonical, destination, walk); !copied) return copied;
    } else if (std::error_code copy_ec = copy_file_whole(entry.path(), destination)) {
      return Status::failure("Failed to copy file: " + os_error(copy_ec));
    }
  }
  if (ec) return Status::failure("Failed to read entry: " + os_error(ec));
  walk.on_path.pop_back();
  return ok_status();
}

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
      if (walk.is_on_path(canonical)) continue;  // a link cycle
      if (Status listed = collect_folder(entry.path(), canonical, walk, files); !listed) return listed;
    } else {
      files.push_back(path_text(entry.path()));
    }
  }
  if (ec) return Status::failure("Failed to read entry: " + os_error(ec));
  walk.on_path.pop_back();
  return ok_status();
}

}  // namespace

std::error_code copy_file_whole(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  return ec;
}

Status copy_tree(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  fs::path canonical_source = fs::canonical(source, ec);
  if (ec) return Status::failure("Failed to read source directory: " + os_error(ec));
  Walk walk;
  return copy_folder(source, canonical_source, target, walk);
}

Result<std::vector<std::string>> collect_files(const fs::path& folder) {
  using R = Result<std::vector<std::string>>;
  std::error_code ec;
  fs::path canonical = fs::canonical(folder, ec);
  if (ec) return R::failure("Failed to read directory: " + os_error(ec));
  Walk walk;
  std::vector<std::string> files;
  if (Status listed = collect_folder(folder, canonical, walk, files); !listed) return R::failure(listed.error());
  return files;
}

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

bool is_root(std::string_view text) { return !text.empty() && text.find_first_not_of('/') == std::string_view::npos; }

}  // namespace

std::optional<std::string> final_name(std::string_view path) {
  const std::string_view trimmed = trim_end(path);
  if (trimmed.empty() || is_root(trimmed)) return std::nullopt;
  const std::size_t slash = trimmed.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (last == "." || last == "..") return std::nullopt;
  return std::string(last);
}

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
