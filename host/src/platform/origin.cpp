/*
 * Parses just enough of a URL to compare web origins. scheme_of validates the scheme, and
 * origin_of lower-cases the scheme and authority. stays_in_origin and is_web_link classify a URL
 * by those results.
 */
#include "platform/origin.hpp"

#include <algorithm>
#include <cctype>

namespace quorvel::platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view scheme_of(std::string_view url) {
  const auto colon = url.find(':');
  // No colon, or a colon in first place, means there is no scheme, and callers receive an empty
  // view.
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto scheme = url.substr(0, colon);
  const bool valid = std::all_of(scheme.begin(), scheme.end(),
                                 [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  // The first character must be a letter, so 1http: or +x: yield no scheme.
  return valid && std::isalpha(static_cast<unsigned char>(scheme.front())) ? scheme : std::string_view{};
}

}  // namespace

std::optional<std::string> origin_of(std::string_view url) {
  const auto scheme = scheme_of(url);
  if (scheme.empty()) return std::nullopt;
  auto rest = url.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  rest.remove_prefix(2);
  auto authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return std::nullopt;
  return lower(scheme) + "://" + lower(authority);
}

bool stays_in_origin(std::string_view url, std::string_view origin) {
  const std::string scheme = lower(scheme_of(url));
  if (scheme == "about") return true;
  // Strips the five characters of blob: and compares the origin of the inner URL.
  if (scheme == "blob") return origin_of(url.substr(5)) == origin;
  return origin_of(url) == origin;
}

bool is_web_link(std::string_view url) {
  const std::string scheme = lower(scheme_of(url));
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

}  // namespace quorvel::platform
