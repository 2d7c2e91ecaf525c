#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8 helpers for names and texts that cross between the page (always UTF-8) and
// the file system (any bytes).

namespace quorvel::commands::utf8 {

// Decoded is one step of decoding: a code point and the bytes it used, or, for an
// invalid sequence, no code point and the length of its maximal invalid subpart
// (at least 1), so that each such subpart becomes exactly one U+FFFD.
struct Decoded {
  std::optional<char32_t> code_point;
  std::size_t length;
};

// decode decodes the sequence that starts at byte `i` of `text`. Precondition: i < size.
Decoded decode(std::string_view text, std::size_t i);

// append appends the UTF-8 form of `code_point` to `out`.
void append(std::string& out, char32_t code_point);

// is_valid answers whether `text` is entirely valid UTF-8.
bool is_valid(std::string_view text);

// to_lower answers `text` lower-cased by Unicode's case mapping (invalid bytes
// become U+FFFD). Used for ordering names, not for comparing them for equality.
std::string to_lower(std::string_view text);

inline constexpr char32_t kReplacement = 0xFFFD;

}  // namespace quorvel::commands::utf8
