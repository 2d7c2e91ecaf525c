#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The path guard: every path the page sends is resolved here and either accepted as
// lying inside the workspace or refused with a PathError. Pure functions of their
// arguments and the file system; no state, safe to call from any thread.
//
//   auto resolved = validate_path(args.string("filePath"), ws);
//   if (!resolved) return CommandResult::failure("Security error: " + resolved.error().message());
//   read_file(resolved.value());

namespace quorvel::commands {

// PathError is a refusal of the guard. `subject` is the caller's path text (or the
// caller's workspace text for kInvalidWorkspaceRoot); `detail` is the caller's
// workspace text for kOutsideWorkspace and the reason for the other kinds.
struct PathError {
  enum class Kind { kOutsideWorkspace, kInvalidPath, kInvalidWorkspaceRoot, kInvalidPathPattern };

  Kind kind;
  std::string subject;
  std::string detail;

  // message is the text shown to the user, for example
  // "Access denied: path '/etc/passwd' is outside workspace '/home/u/notes'".
  std::string message() const;

  bool operator==(const PathError&) const = default;
};

// PathResult is the resolved absolute path or the refusal.
class PathResult {
 public:
  PathResult(std::filesystem::path resolved, std::filesystem::path root = {})  // NOLINT(google-explicit-constructor)
      : m_data(Accepted{std::move(resolved), std::move(root)}) {}
  PathResult(PathError error) : m_data(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return m_data.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Precondition: ok().
  const std::filesystem::path& value() const { return std::get<0>(m_data).resolved; }
  // root is the canonical workspace folder the path was found inside: the folder a
  // command opens (WorkspaceDir) to reach the path without following links.
  // Precondition: ok().
  const std::filesystem::path& root() const { return std::get<0>(m_data).root; }
  // Precondition: !ok().
  const PathError& error() const { return std::get<1>(m_data); }

 private:
  struct Accepted {
    std::filesystem::path resolved;
    std::filesystem::path root;
  };
  std::variant<Accepted, PathError> m_data;
};

// nul_refusal answers the refusal of a path argument that holds a NUL byte, or
// nothing. The system cuts a path at its first NUL, so "notes.sh\0.md" would pass
// the Markdown-only rule as "...md" and then be written as "notes.sh": every
// command refuses such an argument before doing anything else. The refusal shows
// each NUL as "\0":
// "Invalid path pattern 'notes.sh\0.md': Path contains a NUL character".
std::optional<PathError> nul_refusal(std::string_view path);

// validate_path resolves `path` (absolute; a relative path is resolved against the
// process's current directory, not the workspace) and accepts it when it lies inside
// the canonical `workspace`, compared component by component; the workspace itself
// counts as inside. Links are resolved before the test, so a link inside pointing
// out is refused and a path outside pointing in through a link is accepted. A path
// that does not exist yet is accepted when its immediate parent exists and resolves
// inside; the result is then the canonical parent joined with the final name.
// A NUL byte in the path or the workspace, any ".." component (with "/" or "\" as
// separators) and percent-encoded traversal are refused before the file system is
// touched.
PathResult validate_path(std::string_view path, std::string_view workspace);

// validate_file_path is validate_path plus an extension test on the resolved final
// name (case-insensitive against `allowed`; an empty list accepts names without an
// extension). Example: validate_file_path(p, ws, {"md"}).
PathResult validate_file_path(std::string_view path, std::string_view workspace,
                              const std::vector<std::string>& allowed);

// validate_directory_path is validate_path plus, when `must_exist`, the requirement
// that the resolved path is an existing folder (a link to a folder counts).
PathResult validate_directory_path(std::string_view path, std::string_view workspace, bool must_exist);

// sanitize_filename cleans a name for use as a file name: reserved and control
// characters become "_", white space and dots are trimmed from both ends, an empty
// result becomes "unnamed", and the result is cut to at most 200 bytes on a
// character boundary. Never empty; no extension is added. Bytes that are not valid
// UTF-8 are first replaced by U+FFFD.
std::string sanitize_filename(std::string_view name);

// file_extension answers the extension of a final name: the text after its last
// dot, except that a name whose only dot is its first character (".md") has none.
// Example: file_extension("Notes.MD") == "MD"; file_extension("README") is empty.
std::optional<std::string> file_extension(std::string_view file_name);

// path_text answers a path as UTF-8 text, each byte sequence that is not valid
// UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

// lossy_utf8 answers `bytes` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace quorvel::commands
