#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ipc/command.hpp"
#include "platform/file_notifier.hpp"

namespace quorvel::commands {

// rfc3339_utc formats a UTC time as "2026-03-01T09:05:07.250+00:00". The fraction
// of a second has 3 digits when the nanoseconds are whole milliseconds, 6 when
// they are whole microseconds, 9 otherwise, and is left out when it is zero.
std::string rfc3339_utc(std::chrono::system_clock::time_point time);

// file_changed_payload builds the "file-changed" payload {path, event_type,
// timestamp} for a notification, or nothing when the page is not told about it:
// folders, and files whose path does not end with ".md" (case-sensitive).
std::optional<ipc::Json> file_changed_payload(const platform::FileChange& change,
                                              std::chrono::system_clock::time_point now);

}  // namespace quorvel::commands
