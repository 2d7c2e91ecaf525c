#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// origin_of answers the web origin of an absolute URL: the scheme and host in
// lower case, and the port when one is written ("app://localhost",
// "http://127.0.0.1:5174"). Nothing for URLs without a host (about:, data:, blob:).
std::optional<std::string> origin_of(std::string_view url);

// is_same_origin_or_inner says whether a navigation to `url` stays with `origin`:
// the URL has that origin, or it is an about: page or a blob: URL made by it.
bool stays_in_origin(std::string_view url, std::string_view origin);

// is_web_link says whether `url` is something the system browser or mail program
// should open (http, https, mailto).
bool is_web_link(std::string_view url);

}  // namespace quorvel::platform
