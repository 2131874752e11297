/*
 * Reads a TrueType font's units per em from its "head" table and its ascender and descender from
 * its "hhea" table, and scales them to a pixel size, rounding up. The bytes are copied into a
 * vector. find_table walks the table directory, be reads bounds-checked big-endian integers, and
 * scale_up does the rounding division. The path overload reads the file and hands its contents to
 * the other overload, which throws LoadError naming the path when a table is missing or truncated.
 */
#include "opengl_utils/font_metrics.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "errors.h"
#include "read_file.h"

namespace durmalt::gl {
namespace {

using Bytes = std::vector<unsigned char>;

// Reads `size` bytes at `at` as a big-endian unsigned integer, or nothing when they run past the
// end; the bytes 0x01 0x02 give 258.
std::optional<std::uint32_t> be(const Bytes& data, std::size_t at, int size) {
  if (at + static_cast<std::size_t>(size) > data.size()) return std::nullopt;
  std::uint32_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | data[at + static_cast<std::size_t>(i)];
  return v;
}

/// Offset of the table `tag` in the font file, from the table directory at the file's start.
std::optional<std::size_t> find_table(const Bytes& data, const char* tag) {
  const auto count = be(data, 4, 2);
  if (!count) return std::nullopt;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t record = 12 + 16 * i;
    if (record + 16 > data.size()) return std::nullopt;
    if (data[record] == static_cast<unsigned char>(tag[0]) &&
        data[record + 1] == static_cast<unsigned char>(tag[1]) &&
        data[record + 2] == static_cast<unsigned char>(tag[2]) &&
        data[record + 3] == static_cast<unsigned char>(tag[3])) {
      return *be(data, record + 8, 4);
    }
  }
  return std::nullopt;
}

/// ceil(units * pixel_size / units_per_em) for a non-negative or negative `units`.
int scale_up(long units, int pixel_size, long units_per_em) {
  const long n = units * pixel_size;
  long q = n / units_per_em;
  // Division truncates towards zero, which is already the ceiling for a negative n, so only a
  // positive n with a remainder is raised: 1638 units at 16 pixels and 2048 per em gives 26208 /
  // 2048 = 12, raised to 13.
  if (n % units_per_em != 0 && n > 0) ++q;
  return static_cast<int>(q);
}

}  // namespace

FontMetrics read_font_metrics(const std::string& path, std::string_view file, int pixel_size) {
  const Bytes data(file.begin(), file.end());

  const auto head = find_table(data, "head");
  const auto hhea = find_table(data, "hhea");
  if (!head || !hhea) throw LoadError(path, "not a TrueType font (no \"head\" or \"hhea\" table)");
  const auto units_per_em = be(data, *head + 18, 2);
  const auto ascender = be(data, *hhea + 4, 2);
  const auto descender = be(data, *hhea + 6, 2);
  if (!units_per_em || !ascender || !descender || *units_per_em == 0) {
    throw LoadError(path, "truncated \"head\" or \"hhea\" table");
  }
  // The hhea fields are signed 16-bit, so a descender below the baseline is negative and asc -
  // desc adds its depth to the height.
  const long asc = static_cast<std::int16_t>(*ascender);
  const long desc = static_cast<std::int16_t>(*descender);
  return FontMetrics{scale_up(asc, pixel_size, *units_per_em),
                     scale_up(asc - desc, pixel_size, *units_per_em)};
}

FontMetrics read_font_metrics(const std::string& path, int pixel_size) {
  return read_font_metrics(path, detail::read_file(path), pixel_size);
}

}  // namespace durmalt::gl
