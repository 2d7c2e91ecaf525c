#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.hpp"
#include "ipc/command.hpp"

namespace quorvel::app {

// The command-line hand-over: the first argument naming a Markdown or text file is
// read and sent to the page as the "open-file" event.

inline constexpr std::string_view kOpenFileEvent = "open-file";

// The page needs a moment after the window appears to register its listener.
inline constexpr std::chrono::milliseconds kOpenFileDelay{1500};

// find_cli_file answers the first argument after the program itself that names an
// existing regular file (links followed) whose extension is exactly "md",
// "markdown", "mdx" or "txt". The comparison is case-sensitive: "NOTES.MD" is
// passed over.
std::optional<std::string> find_cli_file(const std::vector<std::string>& args);

// file_stem answers the file name without its last extension ("notes.md" ->
// "notes", ".notes" -> ".notes"), or "Untitled" when that is not valid UTF-8.
std::string file_stem(std::string_view path);

// is_valid_utf8 says whether `text` is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// read_open_file_payload reads the whole file as UTF-8 text and answers
// {path, name, content}; the error is the reason the read failed.
Result<ipc::Json> read_open_file_payload(const std::string& path);

// format_arg_list answers the arguments in list notation: ["a", "b"], with quotes
// and backslashes inside an argument escaped.
std::string format_arg_list(const std::vector<std::string>& args);

// DelayedEmission runs `emit` on its own thread after `delay`, unless it is
// destroyed first (the window closed early): the destructor cancels the wait and
// joins, so `emit` never runs against a host that is shutting down.
class DelayedEmission {
 public:
  DelayedEmission(std::chrono::milliseconds delay, std::function<void()> emit);
  ~DelayedEmission();
  DelayedEmission(const DelayedEmission&) = delete;
  DelayedEmission& operator=(const DelayedEmission&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable m_cancel;
  bool m_cancelled = false;  // guarded by m_mutex
  std::thread m_thread;
};

}  // namespace quorvel::app
