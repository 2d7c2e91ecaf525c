#include "commands/path_guard.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands/os_error.hpp"
#include "commands/utf8.hpp"

namespace quorvel::commands {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kTraversal = "Path contains directory traversal patterns";
constexpr std::string_view kNul = "Path contains a NUL character";
constexpr std::size_t kMaxFileNameBytes = 200;
// The kernel gives up on link chains at 40 hops; resolving a dangling link by hand
// stops at the same depth.
constexpr int kMaxLinkHops = 40;

PathError error(PathError::Kind kind, std::string_view subject, std::string detail) {
  return PathError{kind, std::string(subject), std::move(detail)};
}

PathError invalid_path(std::string_view path, std::string reason) {
  return error(PathError::Kind::kInvalidPath, path, std::move(reason));
}

bool stat_follow(const std::string& path, struct stat* out) { return ::stat(path.c_str(), out) == 0; }

// canonical resolves every link and "." / ".." of an existing path; answers the
// errno of the failure otherwise.
std::variant<fs::path, int> canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return errno;
  return fs::path(resolved.get());
}

// Components of a path as the platform's path type sees them: repeated separators
// collapse, "." pieces vanish except a leading one, a trailing separator is ignored.
struct Components {
  bool rooted = false;
  std::vector<std::string> parts;  // a leading "." stays as its own part
};

Components components_of(std::string_view path) {
  Components c;
  c.rooted = !path.empty() && path.front() == '/';
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t j = std::min(path.find('/', i), path.size());
    const std::string_view piece = path.substr(i, j - i);
    if (!piece.empty() && (piece != "." || i == 0)) c.parts.emplace_back(piece);
    i = j + 1;
  }
  return c;
}

std::string join_components(const Components& c, std::size_t count) {
  std::string out = c.rooted ? "/" : "";
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) out += '/';
    out += c.parts[k];
  }
  return out;
}

bool inside(const fs::path& candidate, const fs::path& root) {
  auto c = candidate.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator on the root adds an empty element
    if (c == candidate.end() || *c != *r) return false;
  }
  return true;
}

// resolve_dangling_link follows a link whose target does not exist to the path a
// write through it would create, so that a dangling link inside the workspace
// cannot be used to create a file outside it.
std::variant<fs::path, int> resolve_dangling_link(fs::path link) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) return errno;
    fs::path target(std::string(buffer.data(), static_cast<std::size_t>(n)));
    if (target.is_relative()) target = link.parent_path() / target;
    const Components c = components_of(target.native());
    if (c.parts.empty() || c.parts.back() == "." || c.parts.back() == "..") return EINVAL;
    auto parent = canonical(join_components(c, c.parts.size() - 1));
    if (parent.index() == 1) return std::get<1>(parent);
    const fs::path next = std::get<0>(parent) / c.parts.back();
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return next;
    link = next;
  }
  return ELOOP;
}

std::string list_notation(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"' + items[i] + '"';
  }
  return out + "]";
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

using utf8::kReplacement;

bool is_forbidden_in_name(char32_t cp) {
  switch (cp) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '|':
    case '\\':
      return true;
    default:
      return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
  }
}

// The Unicode White_Space property.
bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

}  // namespace

std::string PathError::message() const {
  switch (kind) {
    case Kind::kOutsideWorkspace:
      return "Access denied: path '" + subject + "' is outside workspace '" + detail + "'";
    case Kind::kInvalidPath:
      return "Invalid path '" + subject + "': " + detail;
    case Kind::kInvalidWorkspaceRoot:
      return "Invalid workspace root '" + subject + "': " + detail;
    case Kind::kInvalidPathPattern:
      return "Invalid path pattern '" + subject + "': " + detail;
  }
  return detail;
}

std::optional<PathError> nul_refusal(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  // The refusal is shown to the page and logged: a raw NUL would cut it short there.
  std::string shown;
  for (const char c : path) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  return PathError{PathError::Kind::kInvalidPathPattern, std::move(shown), std::string(kNul)};
}

PathResult validate_path(std::string_view path, std::string_view workspace) {
  if (auto refused = nul_refusal(path)) return *std::move(refused);
  if (auto refused = nul_refusal(workspace)) {
    return error(PathError::Kind::kInvalidWorkspaceRoot, refused->subject, std::string(kNul));
  }
  // Percent-encoded traversal only matters to a layer that decodes it later; it is
  // refused anyway. Lower-casing ASCII is enough here: no other character
  // lower-cases into ".", "%", a digit, "c", "e" or "f".
  const std::string lowered = ascii_lower(path);
  for (std::string_view pattern : {"..%2f", "..%5c", "%2e%2e"}) {
    if (lowered.find(pattern) != std::string::npos) {
      return error(PathError::Kind::kInvalidPathPattern, path, std::string(kTraversal));
    }
  }
  // Both separators count here so that a Windows-style "..\" is refused as well.
  for (std::size_t i = 0; i <= path.size();) {
    const std::size_t j = std::min(path.find_first_of("/\\", i), path.size());
    if (path.substr(i, j - i) == "..") {
      return error(PathError::Kind::kInvalidPathPattern, path, std::string(kTraversal));
    }
    i = j + 1;
  }

  const std::string workspace_text(workspace);
  struct stat st {};
  if (!stat_follow(workspace_text, &st)) {
    return error(PathError::Kind::kInvalidWorkspaceRoot, workspace, "Workspace directory does not exist");
  }
  if (!S_ISDIR(st.st_mode)) {
    return error(PathError::Kind::kInvalidWorkspaceRoot, workspace, "Workspace path is not a directory");
  }
  auto root = canonical(workspace_text);
  if (root.index() == 1) {
    return error(PathError::Kind::kInvalidWorkspaceRoot, workspace,
                 "Cannot canonicalize workspace: " + os_error(std::get<1>(root)));
  }

  const std::string path_string(path);
  fs::path resolved;
  if (stat_follow(path_string, &st)) {
    auto r = canonical(path_string);
    if (r.index() == 1) return invalid_path(path, "Cannot resolve path: " + os_error(std::get<1>(r)));
    resolved = std::get<0>(std::move(r));
  } else {
    const Components c = components_of(path);
    if (c.parts.empty()) return invalid_path(path, "Path has no parent directory");
    if (c.parts.back() == ".") return invalid_path(path, "Path has no filename");
    const std::string parent = join_components(c, c.parts.size() - 1);
    if (!stat_follow(parent, &st)) return invalid_path(path, "Parent directory does not exist");
    auto p = canonical(parent);
    if (p.index() == 1) {
      return invalid_path(path, "Cannot resolve parent directory: " + os_error(std::get<1>(p)));
    }
    resolved = std::get<0>(p) / c.parts.back();
    struct stat link {};
    if (::lstat(resolved.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      auto target = resolve_dangling_link(resolved);
      if (target.index() == 1) return invalid_path(path, "Cannot resolve path: " + os_error(std::get<1>(target)));
      resolved = std::get<0>(std::move(target));
    }
  }

  if (!inside(resolved, std::get<0>(root))) {
    return error(PathError::Kind::kOutsideWorkspace, path, workspace_text);
  }
  return PathResult(std::move(resolved), std::get<0>(std::move(root)));
}

PathResult validate_file_path(std::string_view path, std::string_view workspace,
                              const std::vector<std::string>& allowed) {
  PathResult result = validate_path(path, workspace);
  if (!result) return result;
  const auto extension = file_extension(result.value().filename().native());
  if (extension) {
    const std::string lowered = ascii_lower(*extension);
    for (const auto& candidate : allowed) {
      if (ascii_lower(candidate) == lowered) return result;
    }
    return error(PathError::Kind::kInvalidPathPattern, path,
                 "File extension '" + lowered + "' not allowed. Allowed: " + list_notation(allowed));
  }
  if (allowed.empty()) return result;
  return error(PathError::Kind::kInvalidPathPattern, path,
               "File must have one of these extensions: " + list_notation(allowed));
}

PathResult validate_directory_path(std::string_view path, std::string_view workspace, bool must_exist) {
  PathResult result = validate_path(path, workspace);
  if (!result || !must_exist) return result;
  struct stat st {};
  if (!stat_follow(result.value().native(), &st) || !S_ISDIR(st.st_mode)) {
    return invalid_path(path, "Path is not a directory or does not exist");
  }
  return result;
}

std::string sanitize_filename(std::string_view name) {
  std::vector<char32_t> chars;
  chars.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const utf8::Decoded d = utf8::decode(name, i);
    const char32_t cp = d.code_point.value_or(kReplacement);
    chars.push_back(is_forbidden_in_name(cp) ? U'_' : cp);
    i += d.length;
  }
  auto first = chars.begin();
  auto last = chars.end();
  while (first != last && is_unicode_space(*first)) ++first;
  while (last != first && is_unicode_space(*(last - 1))) --last;
  while (first != last && *first == U'.') ++first;
  while (last != first && *(last - 1) == U'.') --last;
  // Trimming spaces and then dots can leave spaces behind (" . . " becomes " ");
  // a name of nothing but dots and spaces is no name.
  if (std::all_of(first, last, [](char32_t cp) { return cp == U'.' || is_unicode_space(cp); })) return "unnamed";

  std::string out;
  for (auto it = first; it != last; ++it) {
    std::string encoded;
    utf8::append(encoded, *it);
    if (out.size() + encoded.size() > kMaxFileNameBytes) break;
    out += encoded;
  }
  return out;
}

std::optional<std::string> file_extension(std::string_view file_name) {
  if (file_name.empty() || file_name == "..") return std::nullopt;
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return std::string(file_name.substr(dot + 1));
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const utf8::Decoded d = utf8::decode(bytes, i);
    if (d.code_point) {
      out.append(bytes.substr(i, d.length));
    } else {
      utf8::append(out, kReplacement);
    }
    i += d.length;
  }
  return out;
}

std::string path_text(const fs::path& path) { return lossy_utf8(path.native()); }

}  // namespace quorvel::commands
