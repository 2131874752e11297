// Tiled layer data as Tiled writes it, for the loader's tests and its benchmark: the cells'
// little-endian bytes and base64. Header-only and free of GoogleTest, so that a benchmark built
// without the tests can use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiled_fixtures {

/// `bytes` in base64 with '=' padding.
inline std::string base64(const std::string& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : bytes) {
    acc = (acc << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kDigits[(acc >> bits) & 63];
    }
  }
  if (bits > 0) out += kDigits[(acc << (6 - bits)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

/// The little-endian bytes of `gids`, as Tiled writes them before compressing.
inline std::string raw_bytes(const std::vector<std::uint32_t>& gids) {
  std::string out;
  out.reserve(gids.size() * 4);
  for (const std::uint32_t gid : gids) {
    for (int s = 0; s < 32; s += 8) out += static_cast<char>((gid >> s) & 0xff);
  }
  return out;
}

}  // namespace tiled_fixtures
