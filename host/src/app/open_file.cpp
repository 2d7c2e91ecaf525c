/*
 * Supplies the pieces of the command-line file hand-over: an argument scan that picks one
 * qualifying file, a strict UTF-8 check, a reader that turns that file into a {path, name,
 * content} JSON payload, a quoted argument list for logging, and DelayedEmission, which runs a
 * callback on a worker thread after a delay. The reader relies on the UTF-8 check for both the
 * content and the stem. DelayedEmission's worker and destructor share one mutex, one flag and one
 * condition variable.
 */
#include "app/open_file.hpp"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace quorvel::app {
namespace fs = std::filesystem;

std::optional<std::string> find_cli_file(const std::vector<std::string>& args) {
  static constexpr std::array<std::string_view, 4> kExtensions = {".md", ".markdown", ".mdx", ".txt"};
  // Starts at 1 so args[0], the program, is never considered; the first argument that matches
  // wins.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const fs::path candidate(args[i]);
    // The error_code overload does not throw; a stat error only makes the argument fail the check.
    std::error_code ec;
    if (!fs::is_regular_file(candidate, ec)) continue;  // follows links; directories fail here
    const std::string ext = candidate.extension().string();
    for (const auto wanted : kExtensions) {
      if (ext == wanted) return args[i];
    }
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so the two-byte range starts at
    // 0xC2; any other byte from 0x80 up, such as a stray continuation byte or 0xF5 and above, is
    // rejected.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid, so no byte past the end is read.
    if (i + length > n) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // Catches overlong three- and four-byte forms: E0 80 AF builds the code 0x2F, which is below
    // 0x800, so the text is refused.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    i += length;
  }
  return true;
}

std::string file_stem(std::string_view path) {
  std::string stem = fs::path(std::string(path)).stem().string();
  if (!is_valid_utf8(stem)) return "Untitled";
  return stem;
}

Result<ipc::Json> read_open_file_payload(const std::string& path) {
  using R = Result<ipc::Json>;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    // fs::exists answers false with no error for a missing path, so a plain no-such-file reason is
    // supplied for that case.
    const std::error_code missing = ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
    return R::failure(missing.message());
  }
  // Binary mode hands the bytes to the UTF-8 check unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return R::failure(std::error_code(errno, std::generic_category()).message());
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return R::failure(std::error_code(errno, std::generic_category()).message());
  if (!is_valid_utf8(content)) return R::failure("stream did not contain valid UTF-8");
  ipc::Json payload = ipc::Json::object();
  payload["path"] = path;
  payload["name"] = file_stem(path);
  payload["content"] = std::move(content);
  return payload;
}

std::string format_arg_list(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != 0) out += ", ";
    out += '"';
    for (const char c : args[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += "]";
  return out;
}

DelayedEmission::DelayedEmission(std::chrono::milliseconds delay, std::function<void()> emit) {
  // The lambda captures this, so the object must outlive the thread, which the destructor's join
  // guarantees. wait_for with a predicate answers true only when m_cancelled was set, and emit is
  // then skipped; after the full delay it answers false.
  m_thread = std::thread([this, delay, emit = std::move(emit)] {
    {
      std::unique_lock lock(m_mutex);
      if (m_cancel.wait_for(lock, delay, [this] { return m_cancelled; })) return;
    }
    // emit runs outside the lock, so a destructor that arrives during emit waits at join, not at
    // the mutex.
    emit();
  });
}

DelayedEmission::~DelayedEmission() {
  {
    std::lock_guard lock(m_mutex);
    // The flag is set under the lock before the notify, so the worker either sees it before it
    // waits or is woken by notify_all.
    m_cancelled = true;
  }
  m_cancel.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

}  // namespace quorvel::app
