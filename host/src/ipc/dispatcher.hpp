#pragma once

#include <map>
#include <string>
#include <string_view>

#include "ipc/command.hpp"

namespace quorvel::ipc {

// Dispatcher is the one table of host commands.
//
//   Dispatcher d;
//   d.add("file_exists", [](const Args& a, HostContext& c) -> CommandResult { ... });
//   CommandResult r = d.dispatch("file_exists", Json{{"filePath", "/w/a.md"}}, ctx);
//
// Registration happens once at start-up on one thread; dispatch is thread-safe and
// runs the command on the calling thread (the host calls it from its worker pool).
class Dispatcher {
 public:
  // add registers `handler` under `name`. Registering a name twice is a programming
  // error and throws std::logic_error.
  void add(std::string name, Handler handler);

  // dispatch runs a command. Unknown names answer "Command <name> not found";
  // arguments that are not a JSON object, or an ArgumentError from the command,
  // answer "invalid args ..."; any other exception becomes an error answer, never
  // a crash.
  CommandResult dispatch(std::string_view name, const Json& args, HostContext& context) const;

  bool contains(std::string_view name) const { return m_handlers.find(name) != m_handlers.end(); }
  std::size_t size() const { return m_handlers.size(); }

 private:
  std::map<std::string, Handler, std::less<>> m_handlers;
};

}  // namespace quorvel::ipc
