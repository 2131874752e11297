// Fuzzes the decoding of a tile layer's data. The first byte picks the encoding and the
// compression, the next two the number of cells the layer needs; the rest is the data's text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tiled_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using durmalt::tiled::detail::Compression;
  using durmalt::tiled::detail::Encoding;
  if (size < 3) return 0;
  const Encoding encoding = (data[0] & 1) != 0 ? Encoding::Base64 : Encoding::Csv;
  const auto compression = static_cast<Compression>((data[0] >> 1) % 4);
  const std::size_t cells = std::size_t{data[1]} << 8 | data[2];
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string path = "maps/fuzz.tmx";
  try {
    const auto gids = durmalt::tiled::detail::decode_layer_data(text, encoding, compression, cells,
                                                                path, "tile layer \"fuzz\"");
    fuzz::check(gids.size() == cells, "the data gives exactly the cells asked for");
    for (const std::uint32_t gid : gids) {
      fuzz::check((gid & 0x10000000u) == 0, "the fourth flag bit is cleared");
    }
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  return 0;
}
