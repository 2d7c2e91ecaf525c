/*
 * Carries the page's command calls to the host and the host's replies and events back to the page.
 * page_script supplies the page side with the per-process token substituted in. handle_message
 * checks each posted message, answers the bridge's own commands at once on the UI thread, and
 * sends every other command to a worker whose result is replied through run_on_ui. Replies and
 * events both reach the page by evaluating a call to the installed delivery function, with a
 * script_literal argument. m_listeners and the held open-file payload are touched only on
 * UI-thread paths, which emit reaches by posting its work through run_on_ui.
 */
#include "app/bridge.hpp"

#include <exception>

#include "app/open_file.hpp"
#include "app/startup.hpp"
#include "core/log.hpp"

namespace quorvel::app {
namespace {

using ipc::Json;

// The page side of the bridge. Installed before any page script runs, in the top
// frame only. `window.__QUORVEL_IPC__` is the bridge object the page uses;
// `window.__QUORVEL_IPC_DELIVER__` is where the host delivers replies and events.
constexpr std::string_view kPageScript = R"JS((() => {
  'use strict';
  if (window.top !== window || window.__QUORVEL_IPC__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.quorvel;
  if (!channel) return;
  const token = __TOKEN__;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const post = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        channel.postMessage(JSON.stringify({ id, cmd, args: args === undefined ? {} : args, token }));
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  const unlisten = (event, handler) => {
    const set = listeners.get(event);
    if (!set || !set.delete(handler) || set.size > 0) return Promise.resolve();
    listeners.delete(event);
    return post('core:event|unlisten', { event }).then(() => undefined);
  };
  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    let set = listeners.get(name);
    const first = !set;
    if (!set) {
      set = new Set();
      listeners.set(name, set);
    }
    set.add(handler);
    const stop = () => unlisten(name, handler);
    return (first ? post('core:event|listen', { event: name }) : Promise.resolve()).then(() => stop);
  };
  const deliver = (message) => {
    if (!message || typeof message !== 'object') return;
    if (typeof message.event === 'string') {
      const set = listeners.get(message.event);
      if (!set) return;
      for (const handler of [...set]) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
      return;
    }
    const waiting = pending.get(message.id);
    if (!waiting) return;
    pending.delete(message.id);
    if (message.ok) waiting.resolve(message.value);
    else waiting.reject(message.error);
  };
  const bridge = Object.freeze({
    invoke: (cmd, args) => post(String(cmd), args),
    listen,
    unlisten: (event, handler) => unlisten(String(event), handler),
  });
  const fixed = { enumerable: false, configurable: false, writable: false };
  Object.defineProperty(window, '__QUORVEL_IPC__', { ...fixed, value: bridge });
  Object.defineProperty(window, '__QUORVEL_IPC_DELIVER__', { ...fixed, value: deliver });
})();
)JS";

// Every reply and event script is this prefix, one script_literal, then ");". The && makes the
// call do nothing on a page where the delivery function was never installed.
constexpr std::string_view kDeliver = "window.__QUORVEL_IPC_DELIVER__ && window.__QUORVEL_IPC_DELIVER__(";

}  // namespace

std::string script_literal(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

// The bridge itself is the context's event sink, so a command's emit calls go through
// Bridge::emit. The other context members are set later by the host.
Bridge::Bridge(const ipc::Dispatcher& dispatcher, AppState& state, Hooks hooks, std::string token)
    : m_dispatcher(dispatcher), m_context{state, *this}, m_hooks(std::move(hooks)), m_token(std::move(token)) {}

std::string Bridge::page_script() const {
  std::string script(kPageScript);
  const std::string placeholder = "__TOKEN__";
  // The token goes in as a JSON string literal, so `const token = __TOKEN__;` becomes a quoted
  // string in the script.
  script.replace(script.find(placeholder), placeholder.size(), script_literal(Json(m_token)));
  return script;
}

void Bridge::handle_message(std::string_view text) {
  Json message;
  try {
    message = Json::parse(text);
  } catch (const std::exception& e) {
    log::error(log::kApp, std::string("❌ Malformed IPC message: ") + e.what());
    return;
  }
  if (!message.is_object()) {
    log::error(log::kApp, "❌ Malformed IPC message: not a JSON object");
    return;
  }
  // The token is checked before the id, so a message without the token is only logged and never
  // answered.
  const auto token = message.find("token");
  if (token == message.end() || !token->is_string() || token->get<std::string>() != m_token) {
    log::warn(log::kApp, "⚠️ Dropped an IPC message without the bridge token");
    return;
  }
  // Without an integer id there is nothing to address a reply to, so this check and the ones above
  // only log. From here on, errors are answered.
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) {
    log::error(log::kApp, "❌ Malformed IPC message: `id` must be an integer");
    return;
  }
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    reply(*id, Result<Json>::failure("Malformed IPC message: `cmd` must be a string"));
    return;
  }
  // A missing args becomes an empty object. An explicit null passes through to the built-ins or
  // the command.
  Json args = message.value("args", Json::object());
  if (!args.is_object() && !args.is_null()) {
    reply(*id, Result<Json>::failure("Malformed IPC message: `args` must be an object"));
    return;
  }
  const std::string name = cmd->get<std::string>();
  // Built-ins are answered synchronously here on the UI thread and never reach the worker pool.
  if (auto answer = handle_builtin(name, args)) {
    reply(*id, *answer);
    // The held payload is released only after a successful listen for open-file, and the reply
    // goes out first. Moving and resetting it means it is delivered once.
    const bool open_file_subscribed =
        name == "core:event|listen" && answer->ok() && args.value("event", std::string()) == kOpenFileEvent;
    if (open_file_subscribed && m_held_open_file) {
      const Json held = std::move(*m_held_open_file);
      m_held_open_file.reset();
      deliver_event(std::string(kOpenFileEvent), held);
    }
    return;
  }
  // id, name and args are copied or moved into the task because the message is gone when it runs.
  // `this` is captured raw, so the worker pool must stop before the bridge is destroyed.
  m_hooks.run_on_worker([this, id = *id, name, args = std::move(args)] {
    auto result = m_dispatcher.dispatch(name, args, m_context);
    m_hooks.run_on_ui([this, id, result = std::move(result)] { reply(id, result); });
  });
}

std::optional<Result<Json>> Bridge::handle_builtin(const std::string& cmd, const Json& args) {
  if (cmd == "core:event|listen" || cmd == "core:event|unlisten") {
    const auto event = args.is_object() ? args.find("event") : args.end();
    if (!args.is_object() || event == args.end() || !event->is_string()) {
      return Result<Json>::failure("invalid args `event` for command `" + cmd + "`: expected a string");
    }
    // The set holds one entry per event, however many page handlers exist. The page script posts
    // listen only for its first handler and unlisten after its last; erasing an absent event does
    // nothing.
    if (cmd == "core:event|listen") {
      m_listeners.insert(event->get<std::string>());
    } else {
      m_listeners.erase(event->get<std::string>());
    }
    return Result<Json>(Json());
  }
  if (cmd == "core:app|version") return Result<Json>(Json(std::string(kVersion)));
  if (cmd == "core:app|name") return Result<Json>(Json(std::string(kProductName)));
  return std::nullopt;
}

// The id is echoed unchanged. value is present only on success, and error only on failure.
void Bridge::reply(const Json& id, const Result<Json>& result) {
  Json message = Json::object();
  message["id"] = id;
  message["ok"] = result.ok();
  if (result.ok()) {
    message["value"] = result.value();
  } else {
    message["error"] = result.error();
  }
  m_hooks.evaluate(std::string(kDeliver) + script_literal(message) + ");");
}

void Bridge::deliver_event(const std::string& event, const Json& payload) {
  Json message = Json::object();
  message["event"] = event;
  message["payload"] = payload;
  m_hooks.evaluate(std::string(kDeliver) + script_literal(message) + ");");
}

// Only the listeners are forgotten; a held open-file payload is kept for the next page.
void Bridge::page_replaced() { m_listeners.clear(); }

void Bridge::emit(const std::string& event, const Json& payload) {
  m_hooks.run_on_ui([this, event, payload] {
    // The check runs on the UI thread, where m_listeners lives. Only open-file is held, and a
    // newer payload replaces the older one. Other events are delivered even with no listener, and
    // the page's deliver function drops them.
    if (event == kOpenFileEvent && !m_listeners.contains(event)) {
      m_held_open_file = payload;  // delivered when the page subscribes
      return;
    }
    deliver_event(event, payload);
  });
}

}  // namespace quorvel::app
