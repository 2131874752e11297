#include "errors.h"

#include <cstddef>
#include <cstdio>

namespace durmalt::detail {

namespace {

// The length of the valid UTF-8 sequence at the start of `text` (1 for ASCII), or 0 when its
// first byte does not begin one: a stray continuation byte, an overlong form, a surrogate, a
// code point beyond U+10FFFF, or a sequence cut short.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong below
    if (lead == 0xed) high = 0x9f;  // surrogates above
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong below
    if (lead == 0xf4) high = 0x8f;  // beyond U+10FFFF above
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

void append_hex(std::string& out, unsigned char byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(byte));
  out += hex;
}

// The one escaping of text for messages. With `names`, '\\' is doubled and line breaks get their
// letters (escaped()); without, line breaks become blanks and '\\' stays (printable_line()).
// Tabs are "\\t". Either way the other C0 controls, DEL, the C1 controls and the bytes that
// are not valid UTF-8 become \xNN.
std::string escape(std::string_view text, bool names) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (names && (c == '\\' || c == '\n' || c == '\r' || c == '\t')) {
      out += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      ++i;
      continue;
    }
    if (!names && (c == '\n' || c == '\r')) {
      out += ' ';
      ++i;
      continue;
    }
    if (!names && c == '\t') {
      out += "\\t";
      ++i;
      continue;
    }
    const std::size_t length = utf8_length(text.substr(i));
    const bool c1 = length == 2 && u == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
    if (length == 0 || u < 0x20 || u == 0x7f || c1) {
      for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k) {
        append_hex(out, static_cast<unsigned char>(text[i + k]));
      }
      i += c1 ? 2 : 1;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

}  // namespace

std::string escaped(std::string_view text) { return escape(text, true); }

std::string printable_line(std::string_view message) { return escape(message, false); }

}  // namespace durmalt::detail
