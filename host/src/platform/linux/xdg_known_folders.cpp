/*
 * Resolves the current user's home, configuration and Documents folders on Linux. home_folder
 * takes an absolute HOME, or else the password entry for the real user id, and config_folder
 * builds on it. documents parses config_folder's user-dirs.dirs with user_dir_from_file and falls
 * back to home/Documents.
 */
#include "platform/linux/xdg_known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorvel::platform {
namespace fs = std::filesystem;
namespace {

// Only set, non-empty, absolute values count; an unset and an empty variable are both treated as
// absent.
std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  // A relative value is invalid by the XDG rules and is ignored.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<fs::path> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  // sysconf answers -1 when there is no fixed limit, so a 16384-byte buffer is used then.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return fs::path(found->pw_dir);
}

std::optional<fs::path> config_folder() {
  if (auto config = absolute_env("XDG_CONFIG_HOME")) return config;
  if (auto home = home_folder()) return *home / ".config";
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<fs::path> user_dir_from_file(std::string_view text, std::string_view key, const fs::path& home) {
  std::optional<fs::path> result;
  while (!text.empty()) {
    // find answers npos on a last line with no newline, so min clamps end to the text's size.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key) continue;
    std::string_view raw = trim(line.substr(eq + 1));
    // Only values wrapped in double quotes count; a bare value or a lone quote character skips the
    // line.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
    raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A backslash is dropped and the character after it is kept as is; a backslash at the very
      // end is kept.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      value += raw[i];
    }
    fs::path path;
    // Example: $HOME/My Docs leaves rest as /My Docs, which loses its slashes and gives home/My
    // Docs; $HOMEx is skipped because rest lacks a leading slash.
    if (value.rfind("$HOME", 0) == 0) {
      std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      if (rest.empty()) {
        result.reset();  // "$HOME/" disables the folder
        continue;
      }
      path = home / rest;
    } else if (!value.empty() && value.front() == '/') {
      path = value;
    } else {
      continue;
    }
    // The last assignment of the key wins, as when the file is sourced by a shell.
    result = path;
  }
  // A result that normalizes to the home folder, such as $HOME/. , is also treated as disabled.
  if (result && result->lexically_normal() == home.lexically_normal()) return std::nullopt;
  return result;
}

std::optional<fs::path> XdgKnownFolders::documents() const {
  const auto home = home_folder();
  if (!home) return std::nullopt;
  // No configuration folder, an unreadable file or no usable entry all fall back to
  // home/Documents.
  if (const auto config = config_folder()) {
    std::ifstream in(*config / "user-dirs.dirs", std::ios::binary);
    if (in) {
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (auto documents = user_dir_from_file(text, "XDG_DOCUMENTS_DIR", *home)) return documents;
    }
  }
  return *home / "Documents";
}

std::optional<fs::path> XdgKnownFolders::roaming_config() const { return config_folder(); }

std::unique_ptr<KnownFolders> make_system_known_folders() { return std::make_unique<XdgKnownFolders>(); }

}  // namespace quorvel::platform
