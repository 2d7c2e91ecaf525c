/*
 * Tests Bridge with its threads made visible. The hooks queue UI and worker tasks in two deques
 * and record each evaluated script, parsed back into the JSON message it carries. A test calls
 * handle_message or emit, runs queued tasks by hand or with drain, and compares the delivered
 * messages as compact JSON text. The cases cover the worker-then-UI path of commands, answered and
 * dropped malformed messages, built-in commands, event broadcast, holding open-file until a
 * listener exists, script escaping and the token in the page script.
 */
#include "app/bridge.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "core/log_capture_for_test.hpp"

namespace quorvel::app {
namespace {

using ipc::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kToken = "secret-token";
constexpr std::string_view kPrefix = "window.__QUORVEL_IPC_DELIVER__ && window.__QUORVEL_IPC_DELIVER__(";

// The bridge's threads made explicit: tasks wait in queues until the test runs them.
class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    // Registered after the bridge is built. The bridge holds the dispatcher by reference, so it
    // sees the command.
    dispatcher.add("echo_path", [](const ipc::Args& args, ipc::HostContext&) -> ipc::CommandResult {
      return Json{{"path", args.string("filePath")}};
    });
  }

  // Each hook only records, so nothing runs until the test pops a task.
  Bridge::Hooks hooks() {
    return {
        .run_on_ui = [this](std::function<void()> task) { ui.push_back(std::move(task)); },
        .run_on_worker = [this](std::function<void()> task) { workers.push_back(std::move(task)); },
        .evaluate = [this](const std::string& script) { delivered.push_back(parse(script)); },
    };
  }

  // parse turns one delivery script back into the message it carries.
  static Json parse(const std::string& script) {
    EXPECT_TRUE(script.starts_with(kPrefix)) << script;
    EXPECT_TRUE(script.ends_with(");")) << script;
    // Strips the prefix and the closing ");" (two characters), leaving the JSON argument.
    return Json::parse(script.substr(kPrefix.size(), script.size() - kPrefix.size() - 2));
  }

  static std::string message(int id, const std::string& cmd, const Json& args, const std::string& token = kToken) {
    return Json{{"id", id}, {"cmd", cmd}, {"args", args}, {"token", token}}.dump();
  }

  // Workers run first because their tasks post replies to the UI queue. The outer loop repeats
  // until neither queue refills.
  void drain() {
    while (!workers.empty() || !ui.empty()) {
      while (!workers.empty()) {
        auto task = std::move(workers.front());
        workers.pop_front();
        task();
      }
      while (!ui.empty()) {
        auto task = std::move(ui.front());
        ui.pop_front();
        task();
      }
    }
  }

  AppState state;
  ipc::Dispatcher dispatcher;
  std::deque<std::function<void()>> ui;
  std::deque<std::function<void()>> workers;
  std::vector<Json> delivered;
  // Declared last, so the state, dispatcher and queues it refers to are constructed before it and
  // destroyed after it.
  Bridge bridge{dispatcher, state, hooks(), kToken};
};

TEST_F(BridgeTest, CommandsRunOnAWorkerAndAnswerOnTheUiThread) {
  bridge.handle_message(message(7, "echo_path", {{"filePath", "/w/a.md"}}));
  EXPECT_THAT(delivered, IsEmpty()) << "nothing is answered before the worker ran";
  ASSERT_EQ(workers.size(), 1u);
  // Running the worker only queues the reply on the UI queue; drain then delivers it.
  workers.front()();
  workers.pop_front();
  EXPECT_THAT(delivered, IsEmpty()) << "the answer waits for the UI thread";
  drain();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].dump(), R"({"id":7,"ok":true,"value":{"path":"/w/a.md"}})");
}

TEST_F(BridgeTest, ErrorsAreAnsweredAsText) {
  struct Case {
    const char* name;
    std::string raw;
    const char* expected;
  };
  // The first three errors come from the dispatcher and its argument checks. The last two are the
  // bridge's own, answered because each message has a valid id and token.
  const Case cases[] = {
      {"unknown command", message(1, "no_such_command", Json::object()),
       R"({"id":1,"ok":false,"error":"Command no_such_command not found"})"},
      {"missing key", message(2, "echo_path", Json::object()),
       R"({"id":2,"ok":false,"error":"invalid args `filePath` for command `echo_path`: command echo_path missing required key filePath"})"},
      {"wrong type", message(3, "echo_path", {{"filePath", false}}),
       R"({"id":3,"ok":false,"error":"invalid args `filePath` for command `echo_path`: expected a string, got boolean"})"},
      {"cmd not a string", Json{{"id", 4}, {"cmd", 12}, {"token", kToken}}.dump(),
       R"({"id":4,"ok":false,"error":"Malformed IPC message: `cmd` must be a string"})"},
      {"args not an object", Json{{"id", 5}, {"cmd", "echo_path"}, {"args", "x"}, {"token", kToken}}.dump(),
       R"({"id":5,"ok":false,"error":"Malformed IPC message: `args` must be an object"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delivered.clear();
    bridge.handle_message(c.raw);
    drain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].dump(), c.expected);
  }
}

TEST_F(BridgeTest, MessagesWithoutAnIdOrTheTokenAreDroppedWithoutCrashing) {
  log::LogCapture logs;
  // Each case lacks valid JSON, an object, the right token or an integer id. So none can be
  // answered, and each produces exactly one log record.
  const std::string cases[] = {
      "not json at all {",
      "[1,2,3]",
      "\"text\"",
      message(1, "echo_path", {{"filePath", "/a"}}, "wrong-token"),
      Json{{"id", 1}, {"cmd", "echo_path"}}.dump(),          // no token
      Json{{"cmd", "echo_path"}, {"token", kToken}}.dump(),  // no id
      Json{{"id", "1"}, {"cmd", "echo_path"}, {"token", kToken}}.dump(),
  };
  for (const auto& raw : cases) {
    SCOPED_TRACE(raw);
    bridge.handle_message(raw);
    drain();
  }
  EXPECT_THAT(delivered, IsEmpty());
  EXPECT_EQ(logs.records().size(), std::size(cases)) << "each dropped message is logged once";
}

// No drain is needed because built-ins answer inside handle_message. The non-string event gets a
// failure answer rather than being dropped.
TEST_F(BridgeTest, BuiltInCommandsAnswerDirectly) {
  bridge.handle_message(message(1, "core:app|version", Json::object()));
  bridge.handle_message(message(2, "core:app|name", Json::object()));
  bridge.handle_message(message(3, "core:event|listen", {{"event", 5}}));
  EXPECT_THAT(workers, IsEmpty());
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[0].dump(), R"({"id":1,"ok":true,"value":"1.0.6"})");
  EXPECT_EQ(delivered[1].dump(), R"({"id":2,"ok":true,"value":"Quorvel"})");
  EXPECT_EQ(delivered[2]["ok"], false);
}

TEST_F(BridgeTest, EventsAreBroadcastOnTheUiThread) {
  bridge.handle_message(message(1, "core:event|listen", {{"event", "file-changed"}}));
  delivered.clear();
  bridge.emit("file-changed", {{"path", "/w/a.md"}});
  EXPECT_THAT(delivered, IsEmpty());
  drain();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].dump(), R"({"event":"file-changed","payload":{"path":"/w/a.md"}})");
}

TEST_F(BridgeTest, OpenFileWaitsForTheFirstListener) {
  bridge.emit("open-file", {{"path", "/w/first.md"}});
  bridge.emit("open-file", {{"path", "/w/second.md"}});
  drain();
  EXPECT_THAT(delivered, IsEmpty()) << "no listener yet: held";

  bridge.handle_message(message(1, "core:event|listen", {{"event", "other"}}));
  // The one delivery here is the reply to the other listen, not the held event.
  EXPECT_EQ(delivered.size(), 1u) << "a listener for another event does not release it";

  bridge.handle_message(message(2, "core:event|listen", {{"event", "open-file"}}));
  // The reply comes first, then the held payload, which the second emit replaced.
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[1].dump(), R"({"id":2,"ok":true,"value":null})");
  EXPECT_EQ(delivered[2].dump(), R"({"event":"open-file","payload":{"path":"/w/second.md"}})")
      << "the last payload wins";

  // Delivered once: a new page that subscribes again gets nothing more.
  bridge.page_replaced();
  bridge.handle_message(message(3, "core:event|listen", {{"event", "open-file"}}));
  // Only the reply arrives, because the held payload was cleared when it was delivered.
  EXPECT_EQ(delivered.size(), 4u);
}

TEST_F(BridgeTest, OpenFileGoesStraightToAPageThatListens) {
  bridge.handle_message(message(1, "core:event|listen", {{"event", "open-file"}}));
  bridge.emit("open-file", {{"path", "/w/a.md"}});
  drain();
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1]["event"], "open-file");

  // After the last listener left, the next payload is held again.
  bridge.handle_message(message(2, "core:event|unlisten", {{"event", "open-file"}}));
  bridge.emit("open-file", {{"path", "/w/b.md"}});
  drain();
  // The unlisten reply makes three; the emit after it is held, so nothing is added.
  EXPECT_EQ(delivered.size(), 3u);
  bridge.handle_message(message(3, "core:event|listen", {{"event", "open-file"}}));
  // The new listen adds its reply and then the held payload.
  ASSERT_EQ(delivered.size(), 5u);
  EXPECT_EQ(delivered[4]["payload"]["path"], "/w/b.md");
}

TEST_F(BridgeTest, ANewPageForgetsTheOldListeners) {
  bridge.handle_message(message(1, "core:event|listen", {{"event", "open-file"}}));
  bridge.page_replaced();
  delivered.clear();
  // page_replaced emptied the listener set, so this emit is held instead of delivered.
  bridge.emit("open-file", {{"path", "/w/a.md"}});
  drain();
  EXPECT_THAT(delivered, IsEmpty()) << "held for the new page";
}

TEST_F(BridgeTest, ScriptValuesCannotBreakOutOfTheCall) {
  // The raw "</script>" text stays, but U+2028 is written as an escape and the quote as \", so the
  // literal remains one string.
  EXPECT_EQ(script_literal(Json("</script>\u2028\"")), R"("</script>\u2028\"")");
  // The invalid byte 0xff is replaced by U+FFFD.
  EXPECT_EQ(script_literal(Json(std::string("bad\xff"))), "\"bad\\ufffd\"");
}

TEST_F(BridgeTest, ThePageScriptCarriesTheToken) {
  const std::string script = bridge.page_script();
  EXPECT_NE(script.find("const token = \"secret-token\";"), std::string::npos);
  EXPECT_EQ(script.find("__TOKEN__"), std::string::npos);
  EXPECT_NE(script.find("window.top !== window"), std::string::npos);
}

}  // namespace
}  // namespace quorvel::app
