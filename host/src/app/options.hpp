#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace quorvel::app {

// Options is what the command line asks of the executable. Arguments that are not
// options stay in `args` untouched: the start-up scan looks for a file among them.
struct Options {
  enum class Mode { window, serve, help, version };
  Mode mode = Mode::window;
  int port = 5180;                        // --serve
  bool automation = false;                // --automation: WebKitGTK's WebDriver may drive the window
  std::optional<std::string> dev_server;  // --dev[=URL]: page from the development server
  std::vector<std::string> args;          // the whole command line, program first
};

inline constexpr const char* kDefaultDevServer = "http://127.0.0.1:5174/";

// parse_options reads the command line. `--port` without a number between 0 and
// 65535 is an error; 0 picks a free port. QUORVEL_DEV_SERVER in the environment
// (read by the caller and passed as `dev_env`) turns on the development mode too.
Result<Options> parse_options(const std::vector<std::string>& argv, const char* dev_env);

// usage_text is what --help prints.
std::string usage_text();

}  // namespace quorvel::app
