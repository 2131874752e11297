#include "types.h"

#include <locale.h>
#include <clocale>
#include <cstdint>
#include <cwctype>

namespace durmalt {

Map builtin_map() {
  constexpr int kRows = 8;
  constexpr int kColumns = 10;
  Map map(kRows, std::vector<MapCell>(kColumns));
  for (auto& row : map) {
    for (auto& cell : row) {
      cell.tile = "landscapeTiles_067";
      cell.wall = false;
    }
  }
  constexpr CellPos kWalls[] = {{0, 2}, {5, 2}, {9, 3}, {9, 7}};
  for (const CellPos wall : kWalls) {
    MapCell& cell = map[wall.y][wall.x];
    cell.tile = "landscapeTiles_066";
    cell.wall = true;
  }
  return map;
}

namespace {

// The locale whose character classes know every Unicode letter. Made once and kept for the life
// of the program; null when the C library offers no UTF-8 locale, in which case only A to Z are
// lowered.
locale_t unicode_locale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t{}); l != locale_t{}) return l;
    }
    return locale_t{};
  }();
  return locale;
}

char32_t lower_code_point(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
  if (c < 0x80) return c;
  const locale_t locale = unicode_locale();
  if (locale == locale_t{}) return c;
  static_assert(sizeof(wchar_t) == 4, "wchar_t must hold a whole Unicode code point");
  const wint_t lowered = towlower_l(static_cast<wint_t>(c), locale);
  return static_cast<char32_t>(lowered);
}

// Decodes one well-formed UTF-8 sequence at text[i]. Returns its length (1 to 4) and stores the
// code point, or returns 0 when the bytes there are not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    value = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    value = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    value = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out = value;
  return length;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string to_lower_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    const std::size_t length = decode(text, i, c);
    if (length == 0) {
      out += text[i];  // not UTF-8: keep the byte as it is
      ++i;
      continue;
    }
    char32_t lowered = lower_code_point(c);
    if (lowered > 0x10FFFF || (lowered >= 0xD800 && lowered <= 0xDFFF)) lowered = c;
    encode(lowered, out);
    i += length;
  }
  return out;
}

}  // namespace durmalt
