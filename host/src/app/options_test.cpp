/*
 * Table-driven tests of parse_options: mode precedence, both port forms and their limits, the
 * automation flag, that args keeps the whole command line, and where the development server comes
 * from.
 */
#include "app/options.hpp"

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

TEST(OptionsTest, ParsesModesAndFlags) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    Options::Mode mode;
    int port;
    bool automation;
  };
  // Every case passes a null environment value, so dev_server must stay unset in all of them.
  const Case cases[] = {
      {"nothing opens the window", {"quorvel"}, Options::Mode::window, 5180, false},
      {"a file opens the window", {"quorvel", "notes.md"}, Options::Mode::window, 5180, false},
      {"serve with a port", {"quorvel", "--serve", "--port", "0"}, Options::Mode::serve, 0, false},
      {"port with equals", {"quorvel", "--serve", "--port=8123"}, Options::Mode::serve, 8123, false},
      {"automation", {"quorvel", "--automation", "a.md"}, Options::Mode::window, 5180, true},
      {"help wins", {"quorvel", "--version", "--help"}, Options::Mode::help, 5180, false},
      {"version", {"quorvel", "--version"}, Options::Mode::version, 5180, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto options = parse_options(c.argv, nullptr);
    ASSERT_TRUE(options.ok()) << options.error();
    EXPECT_EQ(options.value().mode, c.mode);
    EXPECT_EQ(options.value().port, c.port);
    EXPECT_EQ(options.value().automation, c.automation);
    EXPECT_EQ(options.value().args, c.argv) << "the start-up scan sees the whole command line";
    EXPECT_FALSE(options.value().dev_server.has_value());
  }
}

TEST(OptionsTest, BadPortsAreRefused) {
  // Each value goes through the separate --port form: empty text and letters fail to parse, -1 and
  // 65536 fail the range check, and 80x fails the end check.
  for (const char* port : {"", "x", "-1", "65536", "80x"}) {
    SCOPED_TRACE(port);
    EXPECT_FALSE(parse_options({"quorvel", "--serve", "--port", port}, nullptr).ok());
  }
  // A --port at the end, with nothing after it, gets its own message.
  EXPECT_EQ(parse_options({"quorvel", "--port"}, nullptr).error(), "--port needs a number");
}

TEST(OptionsTest, DevelopmentServer) {
  EXPECT_EQ(parse_options({"quorvel", "--dev"}, nullptr).value().dev_server, "http://127.0.0.1:5174/");
  EXPECT_EQ(parse_options({"quorvel", "--dev=http://127.0.0.1:6000/"}, nullptr).value().dev_server,
            "http://127.0.0.1:6000/");
  // The environment value alone, with no --dev flag, sets the server; an empty value leaves it
  // unset.
  EXPECT_EQ(parse_options({"quorvel"}, "1").value().dev_server, "http://127.0.0.1:5174/");
  EXPECT_EQ(parse_options({"quorvel"}, "http://127.0.0.1:7000/").value().dev_server, "http://127.0.0.1:7000/");
  EXPECT_FALSE(parse_options({"quorvel"}, "").value().dev_server.has_value());
}

}  // namespace
}  // namespace quorvel::app
