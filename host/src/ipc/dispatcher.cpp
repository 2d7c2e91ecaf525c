/*
 * Reads typed command arguments from a JSON object and runs registered command handlers, turning
 * every failure into an error answer. Args::require is the shared lookup for the typed getters: a
 * missing key and a null value both count as missing, and a wrong JSON type names both the
 * expected and the actual type. Dispatcher::dispatch checks that the arguments form an object,
 * then calls the handler inside a try block. An ArgumentError keeps its own text, while any other
 * exception gets a "failed" prefix.
 */
#include "ipc/dispatcher.hpp"

#include <stdexcept>

namespace quorvel::ipc {
namespace {

std::string invalid_args(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(detail);
}

}  // namespace

const Json& Args::require(std::string_view key, bool (Json::*is_type)() const noexcept, std::string_view type) const {
  const auto it = m_object.find(std::string(key));
  if (it == m_object.end() || it->is_null()) {
    throw ArgumentError(invalid_args(
        m_command, key, "command " + std::string(m_command) + " missing required key " + std::string(key)));
  }
  // Calls the member predicate passed in, such as &Json::is_string, on the value that was found.
  if (!((*it).*is_type)()) {
    throw ArgumentError(invalid_args(m_command, key, "expected " + std::string(type) + ", got " + it->type_name()));
  }
  return *it;
}

std::string Args::string(std::string_view key) const {
  return require(key, &Json::is_string, "a string").get<std::string>();
}

bool Args::boolean(std::string_view key) const { return require(key, &Json::is_boolean, "a boolean").get<bool>(); }

std::int64_t Args::integer(std::string_view key) const {
  return require(key, &Json::is_number_integer, "an integer").get<std::int64_t>();
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  const auto it = m_object.find(std::string(key));
  if (it == m_object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw ArgumentError(invalid_args(m_command, key, std::string("expected a string, got ") + it->type_name()));
  return it->get<std::string>();
}

const Json& Args::object(std::string_view key) const { return require(key, &Json::is_object, "an object"); }

const Json& Args::array(std::string_view key) const { return require(key, &Json::is_array, "an array"); }

void Dispatcher::add(std::string name, Handler handler) {
  if (!handler) throw std::logic_error("command " + name + " has no handler");
  // emplace has already moved `name` into its node, so the duplicate message reads the key back
  // from it->first.
  const auto [it, inserted] = m_handlers.emplace(std::move(name), std::move(handler));
  if (!inserted) throw std::logic_error("command " + it->first + " registered twice");
}

CommandResult Dispatcher::dispatch(std::string_view name, const Json& args, HostContext& context) const {
  const auto it = m_handlers.find(name);
  if (it == m_handlers.end()) return CommandResult::failure("Command " + std::string(name) + " not found");
  // Null arguments are treated as an empty object, so a command without arguments may be sent
  // null. The static outlives every call, so the reference stays valid.
  static const Json kEmpty = Json::object();
  const Json& object = args.is_null() ? kEmpty : args;
  if (!object.is_object()) {
    return CommandResult::failure("invalid args for command `" + std::string(name) + "`: expected a JSON object");
  }
  try {
    return it->second(Args(name, object), context);
  } catch (const ArgumentError& e) {
    return CommandResult::failure(e.what());
  } catch (const std::exception& e) {
    return CommandResult::failure("Command " + std::string(name) + " failed: " + e.what());
  }
}

}  // namespace quorvel::ipc
