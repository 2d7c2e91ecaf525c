#pragma once

#include <string>
#include <system_error>

namespace quorvel::commands {

// os_error renders the system's message for a failed call, with its number, as
// "No such file or directory (os error 2)".
inline std::string os_error(int errnum) {
  return std::system_category().message(errnum) + " (os error " + std::to_string(errnum) + ")";
}

inline std::string os_error(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace quorvel::commands
