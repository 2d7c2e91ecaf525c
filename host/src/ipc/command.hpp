#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace quorvel {
class AppState;
}

namespace quorvel::platform {
class FolderPicker;
class KnownFolders;
class FileNotifierFactory;
}  // namespace quorvel::platform

namespace quorvel::ipc {

// Every answer keeps its keys in the order they were inserted.
using Json = nlohmann::ordered_json;

// EventSink broadcasts `{event, payload}` to every listener of the page.
// Thread-safe: commands and watcher threads call it from any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

// HostContext is what a command may use. The pointers are set by the host at
// start-up (and by tests to fakes); a command whose collaborator is missing answers
// with an error instead of crashing.
struct HostContext {
  AppState& state;
  EventSink& events;
  platform::FolderPicker* folder_picker = nullptr;
  platform::KnownFolders* known_folders = nullptr;
  platform::FileNotifierFactory* notifier_factory = nullptr;
};

// ArgumentError is thrown by Args when a key is missing or holds the wrong JSON
// type; the dispatcher turns it into the command's error answer before the command
// has done anything.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Args reads a command's arguments by their camelCase keys.
class Args {
 public:
  Args(std::string_view command, const Json& object) : m_command(command), m_object(object) {}

  std::string string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  // optional_string answers nothing when the key is absent or null.
  std::optional<std::string> optional_string(std::string_view key) const;
  // object answers a JSON object argument.
  const Json& object(std::string_view key) const;
  // array answers a JSON array argument.
  const Json& array(std::string_view key) const;
  const Json& raw() const { return m_object; }
  std::string_view command() const { return m_command; }

 private:
  const Json& require(std::string_view key, bool (Json::*is_type)() const noexcept, std::string_view type) const;
  std::string_view m_command;
  const Json& m_object;
};

using CommandResult = Result<Json>;
using Handler = std::function<CommandResult(const Args&, HostContext&)>;

}  // namespace quorvel::ipc
