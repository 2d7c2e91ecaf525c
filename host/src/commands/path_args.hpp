#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/path_guard.hpp"
#include "ipc/command.hpp"

namespace quorvel::commands {

// nul_argument_refusal answers the error of a command whose path argument `key`
// holds a NUL byte: `prefix` and the guard's refusal, for example
// "Security error: Invalid path pattern 'notes.sh\0.md': Path contains a NUL character".
// Nothing when the argument is clean, absent or not a string (the argument reader
// refuses those with its own message). Commands call it first, before anything
// else, for every argument that names a path.
inline std::optional<std::string> nul_argument_refusal(const ipc::Args& args, std::string_view key,
                                                       std::string_view prefix) {
  const auto it = args.raw().find(std::string(key));
  if (it == args.raw().end() || !it->is_string()) return std::nullopt;
  const auto refused = nul_refusal(it->get_ref<const std::string&>());
  if (!refused) return std::nullopt;
  return std::string(prefix) + refused->message();
}

}  // namespace quorvel::commands
