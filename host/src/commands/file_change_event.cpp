/*
 * Turns a platform file change into the JSON payload the page gets for Markdown files, stamped
 * with a UTC time in RFC 3339 form. file_changed_payload drops directories and paths that do not
 * end in .md, maps the change kind to an event name, and uses rfc3339_utc for the timestamp.
 */
#include "commands/file_change_event.hpp"

#include <cstdio>
#include <ctime>

#include "commands/path_guard.hpp"

namespace quorvel::commands {

std::string rfc3339_utc(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  // duration_cast truncates toward zero, so before 1970 the remainder is negative and is moved
  // into the second below: -1.5 s becomes second -2 plus 500000000 ns, which is written as
  // 1969-12-31T23:59:58.500+00:00.
  auto nanos = (since_epoch - seconds).count();
  if (nanos < 0) {  // times before 1970: the fraction counts forward from the second below
    seconds -= std::chrono::seconds(1);
    nanos += 1'000'000'000;
  }
  const std::time_t t = static_cast<std::time_t>(seconds.count());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char base[32];
  std::strftime(base, sizeof base, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string text = base;
  char fraction[32] = "";
  // The fraction uses the shortest exact form of 3, 6 or 9 digits, and none for a whole second:
  // 250 ms gives .250, and 1500 µs gives .001500.
  if (nanos == 0) {
  } else if (nanos % 1'000'000 == 0) {
    std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(nanos / 1'000'000));
  } else if (nanos % 1'000 == 0) {
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(nanos / 1'000));
  } else {
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
  }
  return text + fraction + "+00:00";
}

std::optional<ipc::Json> file_changed_payload(const platform::FileChange& change,
                                              std::chrono::system_clock::time_point now) {
  // The page lists Markdown files only; a folder named "x.md" is not one.
  if (change.is_directory) return std::nullopt;
  std::string path = path_text(change.path);
  // The match is exact and case-sensitive on .md, so changes to .markdown or .MD files produce
  // nothing.
  if (!path.ends_with(".md")) return std::nullopt;
  // Starts as modified, so the name is set even if the switch matches no case.
  const char* event_type = "modified";
  switch (change.kind) {
    case platform::FileChange::Kind::kCreated:
      event_type = "created";
      break;
    case platform::FileChange::Kind::kModified:
      event_type = "modified";
      break;
    case platform::FileChange::Kind::kRemoved:
      event_type = "deleted";
      break;
  }
  ipc::Json payload = ipc::Json::object();
  payload["path"] = std::move(path);
  payload["event_type"] = event_type;
  payload["timestamp"] = rfc3339_utc(now);
  return payload;
}

}  // namespace quorvel::commands
