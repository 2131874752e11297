// Fuzzes the tile atlas reader with arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "tilemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = "assets/tiles/fuzz.xml";
  try {
    const auto tiles = durmalt::parse_atlas_text(text, path);
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    // Names are not checked here: one pass of ".png" removal may join a new ".png" ("a.p.pngng"
    // gives "a.png"), as the table test of tile names shows.
    for (const auto& [name, rect] : tiles) {
      const std::int64_t right = std::int64_t{rect.x} + rect.w;
      const std::int64_t bottom = std::int64_t{rect.y} + rect.h;
      fuzz::check(right >= kMin && right <= kMax, "x + width fits in int");
      fuzz::check(bottom >= kMin && bottom <= kMax, "y + height fits in int");
    }
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  return 0;
}
