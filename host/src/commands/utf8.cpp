/*
 * Decodes UTF-8 one sequence at a time, re-encodes code points, checks whole texts and lower-cases
 * them. is_valid and to_lower both walk the text with decode and advance by each step's length, so
 * a malformed run is skipped as one maximal invalid subpart. to_lower then maps each code point
 * and writes it back with append. The only shared state is the C.UTF-8 locale, which is created on
 * first use.
 */
#include "commands/utf8.hpp"

#include <locale.h>
#include <wctype.h>

namespace quorvel::commands::utf8 {
namespace {

// glibc's C.UTF-8 locale carries the Unicode simple case mappings; it is created
// once and only read afterwards, which towlower_l allows from any thread.
locale_t unicode_ctype() {
  // A function-local static is initialised once, even under concurrent first calls. If newlocale
  // fails it stays null, and to_lower then leaves non-ASCII code points unchanged.
  static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

Decoded decode(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  std::size_t need = 0;
  char32_t cp = 0;
  // lo and hi bound only the first continuation byte, since that is where overlong, surrogate and
  // too-large forms show; the loop resets them to 80–BF after it.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {std::nullopt, 1};
  }
  // Example: C3 A9 gives cp 0x03, then (0x03 << 6) | 0x29 = U+00E9 with length 2. E0 80 stops at k
  // = 1 because 80 is below A0, so only the lead byte is consumed.
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= text.size()) return {std::nullopt, k};
    const unsigned char b = byte(i + k);
    if (b < lo || b > hi) return {std::nullopt, k};
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, k};
}

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    if (!d.code_point) return false;
    i += d.length;
  }
  return true;
}

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t locale = unicode_ctype();
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = decode(text, i);
    i += d.length;
    const char32_t cp = d.code_point.value_or(kReplacement);
    if (cp < 0x80) {
      out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp);
    } else if (cp == 0x130) {
      // Capital I with dot lower-cases to two code points: i and a combining dot.
      out += "i\xCC\x87";
    } else if (locale != static_cast<locale_t>(nullptr)) {
      append(out, static_cast<char32_t>(::towlower_l(static_cast<wint_t>(cp), locale)));
    } else {
      append(out, cp);
    }
  }
  return out;
}

}  // namespace quorvel::commands::utf8
