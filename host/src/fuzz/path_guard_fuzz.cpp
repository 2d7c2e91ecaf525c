// libFuzzer target for the path guard and the file-name cleaning (built and run by
// tools/fuzz.sh). It aborts when
//   - validate_path accepts a path that lies, or would be written, outside the
//     workspace: checked again here independently, by resolving the accepted path
//     with the system's realpath;
//   - sanitize_filename answers an empty name, a name with a forbidden or control
//     character, invalid UTF-8, more than 200 bytes, or a dot at its ends.
//
// Input: the first byte chooses the function and where the path starts (inside the
// workspace, in the folder that holds it and its neighbours, or as given); the rest
// is the name or path.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/path_guard.hpp"
#include "commands/utf8.hpp"

namespace {

namespace fs = std::filesystem;
using quorvel::commands::sanitize_filename;
using quorvel::commands::validate_path;

struct Sandbox {
  std::string root;       // holds the workspace and its neighbours
  std::string workspace;  // canonical
};

void remove_sandbox();

const Sandbox& sandbox() {
  static const Sandbox box = [] {
    std::string pattern = (fs::temp_directory_path() / "quorvel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const fs::path root = fs::canonical(pattern);
    const fs::path ws = root / "work";
    fs::create_directories(ws / "notes" / "deeper");
    fs::create_directories(root / "outside");
    fs::create_directories(root / "work_evil");
    for (const fs::path& file : {ws / "notes" / "a.md", root / "outside" / "secret.md", root / "work_evil" / "x.md"}) {
      std::FILE* f = std::fopen(file.c_str(), "w");
      if (f == nullptr) std::abort();
      std::fclose(f);
    }
    // Links of every kind the guard must see through.
    fs::create_directory_symlink(root / "outside", ws / "out");
    fs::create_directory_symlink("..", ws / "up");
    fs::create_symlink(root / "outside" / "secret.md", ws / "secret.md");
    fs::create_symlink(root / "outside" / "new.md", ws / "dangling.md");
    fs::create_symlink("notes/new.md", ws / "dangling_in.md");
    fs::create_symlink("loop", ws / "loop");
    fs::create_directory_symlink(ws / "notes", root / "outside" / "in");
    return Sandbox{root.string(), ws.string()};
  }();
  static const bool registered = [] { return std::atexit(remove_sandbox) == 0; }();
  (void)registered;
  return box;
}

void remove_sandbox() {
  std::error_code ec;
  fs::remove_all(sandbox().root, ec);
}

bool within(const std::string& path, const std::string& root) {
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string real(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

[[noreturn]] void violation(const char* what, const std::string& input, const std::string& detail) {
  std::fprintf(stderr, "VIOLATION: %s\n  input: %s\n  detail: %s\n", what, input.c_str(), detail.c_str());
  std::abort();
}

void check_path(const std::string& input) {
  const Sandbox& box = sandbox();
  const auto accepted = validate_path(input, box.workspace);
  if (!accepted) return;
  const std::string resolved = accepted.value().string();
  if (!within(resolved, box.workspace)) violation("accepted path outside the workspace", input, resolved);
  struct stat st {};
  if (::lstat(resolved.c_str(), &st) == 0) {
    // Exists: where it really is must be inside.
    const std::string target = real(resolved);
    // A link whose target is missing would create that target when written to.
    if (target.empty() && S_ISLNK(st.st_mode)) violation("accepted a dangling link", input, resolved);
    if (!target.empty() && !within(target, box.workspace)) violation("accepted path resolves outside", input, target);
  } else {
    // Does not exist yet: a write creates it in its parent, which must be inside.
    const std::string parent = real(accepted.value().parent_path().string());
    if (!parent.empty() && !within(parent, box.workspace)) violation("new path's folder is outside", input, parent);
  }
}

bool forbidden(char32_t cp) {
  return cp == U'"' || cp == U'*' || cp == U'/' || cp == U':' || cp == U'<' || cp == U'>' || cp == U'?' || cp == U'|' ||
         cp == U'\\' || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

void check_name(const std::string& input) {
  const std::string name = sanitize_filename(input);
  if (name.empty()) violation("empty name", input, name);
  if (name.size() > 200) violation("name longer than 200 bytes", input, name);
  if (!quorvel::commands::utf8::is_valid(name)) violation("name is not UTF-8", input, name);
  char32_t first = 0;
  char32_t last = 0;
  for (std::size_t i = 0; i < name.size();) {
    const auto d = quorvel::commands::utf8::decode(name, i);
    const char32_t cp = *d.code_point;
    if (forbidden(cp)) violation("forbidden character in name", input, name);
    if (i == 0) first = cp;
    last = cp;
    i += d.length;
  }
  // Dots are trimmed last, so none is left at either end, except where the
  // 200-byte cut (no trimming after it) lands just after one.
  if (first == U'.') violation("name starts with a dot", input, name);
  if (last == U'.' && name.size() < 197) violation("name ends with a dot", input, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      check_name(rest);
      break;
    case 1:
      check_path(sandbox().workspace + "/" + rest);
      break;
    case 2:
      check_path(sandbox().root + "/" + rest);
      break;
    default:
      check_path(rest);
      break;
  }
  return 0;
}
