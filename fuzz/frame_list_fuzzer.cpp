// Fuzzes the sprite frame list reader with arbitrary file contents. The first byte picks the cell
// size (1 to 256), the rest is the file. The scene's reading of the list (durations and the foot
// point) runs on the same text.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "frame_list.h"
#include "fuzz_check.h"
#include "spritemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int cell_size = 1 + data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = "assets/KnightBasic/Fuzz/fuzz.json";
  try {
    const auto squares = durmalt::parse_frame_list_text(text, path, cell_size);
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    fuzz::check(!squares.empty(), "an accepted frame list has at least one frame");
    for (const durmalt::FrameSquare& frame : squares) {
      const durmalt::Rect& square = frame.square;
      fuzz::check(square.w == cell_size && square.h == cell_size, "every frame is a cell square");
      fuzz::check(std::int64_t{square.x} + square.w <= kMax, "x + w fits in int");
      fuzz::check(std::int64_t{square.y} + square.h <= kMax, "y + h fits in int");
    }
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  try {
    std::optional<durmalt::ScreenPos> foot;
    const auto entries = durmalt::detail::read_frame_list(text, path, true, &foot);
    fuzz::check(!entries.empty(), "an accepted frame list has at least one frame");
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  return 0;
}
