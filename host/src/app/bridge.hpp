#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/app_state.hpp"
#include "ipc/command.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::app {

// Bridge connects the page to the host's commands and events.
//
// The page posts `{id, cmd, args, token}` (a JSON text) through the webview's
// message handler; the host answers `{id, ok, value}` or `{id, ok: false, error}`
// and broadcasts events as `{event, payload}`, both by calling the delivery
// function that page_script() installs. Commands run on the worker pool; every
// page-facing call is marshalled back to the UI thread.
//
// Besides the command table, the bridge answers a few commands of its own:
//   "core:event|listen" {event}    the page's first listener for `event` appeared
//   "core:event|unlisten" {event}  its last listener for `event` went away
//   "core:app|version", "core:app|name"
//
// An "open-file" event emitted while the page has no listener for it is held (the
// last one wins) and delivered once when the page subscribes, so a page that loads
// slowly still receives the file named on the command line.
class Bridge final : public ipc::EventSink {
 public:
  struct Hooks {
    // run_on_ui runs a task on the UI thread; callable from any thread.
    std::function<void(std::function<void()>)> run_on_ui;
    // run_on_worker runs a task on the worker pool; callable from any thread.
    std::function<void(std::function<void()>)> run_on_worker;
    // evaluate runs a script in the page's main frame. UI thread only.
    std::function<void(const std::string& script)> evaluate;
  };

  // `token` is a per-process secret written into the page script; messages without
  // it are dropped, so frames and pages that were not given the script cannot
  // call commands.
  Bridge(const ipc::Dispatcher& dispatcher, AppState& state, Hooks hooks, std::string token);

  // context is what commands receive; the host fills in its platform services here
  // before the page loads.
  ipc::HostContext& context() { return m_context; }

  // page_script is the bridge installed at document start in the top frame.
  std::string page_script() const;

  // handle_message takes one message posted by the page. UI thread. Malformed
  // messages are answered with an error when they carry an id, and never throw.
  void handle_message(std::string_view text);

  // page_replaced forgets the page's listeners: a new document is loading. UI thread.
  void page_replaced();

  // emit broadcasts an event to the page. Any thread.
  void emit(const std::string& event, const ipc::Json& payload) override;

 private:
  void reply(const ipc::Json& id, const Result<ipc::Json>& result);                                // UI thread
  void deliver_event(const std::string& event, const ipc::Json& payload);                          // UI thread
  std::optional<Result<ipc::Json>> handle_builtin(const std::string& cmd, const ipc::Json& args);  // UI thread

  const ipc::Dispatcher& m_dispatcher;
  ipc::HostContext m_context;
  Hooks m_hooks;
  std::string m_token;
  // UI thread only:
  std::set<std::string, std::less<>> m_listeners;  // events the page listens to
  std::optional<ipc::Json> m_held_open_file;
};

// script_literal renders a JSON value for a script: non-ASCII is escaped and
// invalid UTF-8 replaced, so no value can break out of the call it is placed in.
std::string script_literal(const ipc::Json& value);

}  // namespace quorvel::app
