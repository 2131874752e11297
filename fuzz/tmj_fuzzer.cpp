// Fuzzes the TMJ map reader (with TSJ/TSX tilesets it names) with arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tiled_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    fuzz::check_map(durmalt::tiled::detail::parse_tmj_text(text, "maps/fuzz.tmj"));
  } catch (const durmalt::LoadError& error) {
    fuzz::check_tiled_error(error);
  }
  return 0;
}
