/*
 * Tests the dispatcher through a fixture that registers two commands: echo_path, which reads a
 * string and a boolean and echoes them, and throws, which always throws. The tests check the
 * answer and its key order. They check the exact error texts for missing, null, mistyped,
 * snake_case and non-object arguments, and the texts for unknown and throwing commands. The last
 * test checks that a duplicate registration throws std::logic_error.
 */
#include "ipc/dispatcher.hpp"

#include <gtest/gtest.h>

#include "core/app_state.hpp"

namespace quorvel::ipc {
namespace {

// Discards every event; neither test command emits one.
class NullSink : public EventSink {
 public:
  void emit(const std::string&, const Json&) override {}
};

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() {
    dispatcher.add("echo_path", [](const Args& args, HostContext&) -> CommandResult {
      return Json{{"path", args.string("filePath")}, {"force", args.boolean("force")}};
    });
    dispatcher.add("throws", [](const Args&, HostContext&) -> CommandResult { throw std::runtime_error("boom"); });
  }
  AppState state;
  NullSink sink;
  // Declared after state and sink, which it holds references to, so those members are initialised
  // first.
  HostContext context{state, sink};
  Dispatcher dispatcher;
};

TEST_F(DispatcherTest, RunsACommandWithItsArguments) {
  const auto r = dispatcher.dispatch("echo_path", Json{{"filePath", "/w/a.md"}, {"force", true}}, context);
  ASSERT_TRUE(r.ok()) << r.error();
  // The keys come out in insertion order because Json is ordered_json.
  EXPECT_EQ(r.value().dump(), R"({"path":"/w/a.md","force":true})");
}

TEST_F(DispatcherTest, RefusesBadArgumentsBeforeTheCommandRuns) {
  struct Case {
    const char* name;
    Json args;
    const char* expected;
  };
  const Case cases[] = {
      {"missing key", Json{{"force", true}},
       "invalid args `filePath` for command `echo_path`: command echo_path missing required key filePath"},
      {"null counts as missing", Json{{"filePath", nullptr}, {"force", true}},
       "invalid args `filePath` for command `echo_path`: command echo_path missing required key filePath"},
      {"number for a string", Json{{"filePath", 7}, {"force", true}},
       "invalid args `filePath` for command `echo_path`: expected a string, got number"},
      {"string for a boolean", Json{{"filePath", "/a"}, {"force", "yes"}},
       "invalid args `force` for command `echo_path`: expected a boolean, got string"},
      {"snake_case key is not read", Json{{"file_path", "/a"}, {"force", true}},
       "invalid args `filePath` for command `echo_path`: command echo_path missing required key filePath"},
      {"arguments not an object", Json::array({1, 2}), "invalid args for command `echo_path`: expected a JSON object"},
  };
  // A braced list is evaluated left to right, so filePath is read before force. A bad filePath is
  // therefore the error reported even when force is also present.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = dispatcher.dispatch("echo_path", c.args, context);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.expected);
  }
}

TEST_F(DispatcherTest, UnknownCommandAndThrowingCommandAnswerErrors) {
  auto r = dispatcher.dispatch("no_such_command", Json::object(), context);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Command no_such_command not found");

  r = dispatcher.dispatch("throws", Json::object(), context);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Command throws failed: boom");
}

TEST_F(DispatcherTest, RegisteringANameTwiceIsAProgrammingError) {
  // The new handler never runs: add throws because echo_path is already in the table.
  EXPECT_THROW(dispatcher.add("echo_path", [](const Args&, HostContext&) -> CommandResult { return Json(); }),
               std::logic_error);
}

}  // namespace
}  // namespace quorvel::ipc
