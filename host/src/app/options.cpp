/*
 * Turns the command line and the development-server environment value into an Options value, or
 * into a failure message when a --port value is missing or unusable.
 */
#include "app/options.hpp"

#include <charconv>

namespace quorvel::app {

Result<Options> parse_options(const std::vector<std::string>& argv, const char* dev_env) {
  using R = Result<Options>;
  Options options;
  options.args = argv;
  // A null or empty value leaves development mode off; "1" picks the default server and any other
  // text is taken as the URL. A later --dev flag replaces it.
  if (dev_env != nullptr && *dev_env != '\0') {
    const std::string value = dev_env;
    options.dev_server = value == "1" ? std::string(kDefaultDevServer) : value;
  }
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    // Mode precedence does not depend on order: help beats version, and version beats serve.
    // "--serve --version" ends as version, and "--version --serve" stays version because serve
    // only replaces window.
    if (arg == "--help" || arg == "-h") {
      options.mode = Options::Mode::help;
    } else if (arg == "--version" || arg == "-V") {
      if (options.mode != Options::Mode::help) options.mode = Options::Mode::version;
    } else if (arg == "--serve") {
      if (options.mode == Options::Mode::window) options.mode = Options::Mode::serve;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--dev") {
      options.dev_server = kDefaultDevServer;
    } else if (arg.starts_with("--dev=")) {
      options.dev_server = arg.substr(6);
    } else if (arg == "--port" || arg.starts_with("--port=")) {
      std::string value;
      if (arg == "--port") {
        if (i + 1 >= argv.size()) return R::failure("--port needs a number");
        // The separate form takes the next argument whatever it is, so "--port notes.md" fails.
        value = argv[++i];
      } else {
        value = arg.substr(7);
      }
      int port = -1;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      // from_chars refuses empty text and a leading plus, and the end check refuses trailing text
      // such as "80x"; "-1" parses and is then caught by the range check.
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        return R::failure("--port needs a number from 0 to 65535, got '" + value + "'");
      }
      options.port = port;
    }
  }
  return options;
}

std::string usage_text() {
  return "Quorvel - AI-Powered Markdown & Mindmaps\n"
         "\n"
         "Usage:\n"
         "  quorvel [FILE]             open the window; a .md, .markdown, .mdx or .txt FILE\n"
         "                             is handed to the interface to preview and import\n"
         "  quorvel --serve [--port N] serve the interface to a browser at http://127.0.0.1:N/\n"
         "                             (default 5180; 0 picks a free port)\n"
         "  quorvel --version          print the version\n"
         "  quorvel --help             print this help\n"
         "\n"
         "Options:\n"
         "  --dev[=URL]     load the page from the development server (default\n"
         "                  http://127.0.0.1:5174/, also QUORVEL_DEV_SERVER=1 or =URL)\n"
         "  --automation    let WebKitWebDriver drive the window (tests only)\n"
         "\n"
         "Environment:\n"
         "  QUORVEL_LOG=info|warn|error   write diagnostics to standard error\n";
}

}  // namespace quorvel::app
