// Decoding a Tiled tile layer's data: every encoding and compression gives the same cells, and
// data that is bad or holds the wrong number of cells fails with a message naming the element.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "errors.h"
#include "tiled/tiled_readers.h"
#include "tiled_fixtures.h"

namespace durmalt::tiled::detail {
namespace {

using tiled_fixtures::base64;
using tiled_fixtures::compressed;
using tiled_fixtures::deflate_bytes;
using tiled_fixtures::raw_bytes;
using tiled_fixtures::zstd_bytes;

// Runs the load and returns the LoadError's message, or "(decoded)" when nothing is thrown, so a
// test expecting an error fails with a readable mismatch. Exceptions of any other type are not
// caught here and reach the test.
std::string error_of(const std::function<void()>& load) {
  try {
    load();
  } catch (const LoadError& error) {
    return error.what();
  }
  return "(decoded)";
}

// 2 x 3 cells with every flag combination Tiled writes, the fourth (hexagonal) bit set on one.
const std::vector<std::uint32_t> kCells = {1,           0x80000002u, 0x40000003u,
                                           0x20000004u, 0xf0000005u, 0};
// The bit 0x10000000 is dropped from each cell. 0xf0000005 comes back as 0xe0000005, while cells
// carrying only the upper three flags keep their bits and tile id.
const std::vector<std::uint32_t> kExpected = {1,           0x80000002u, 0x40000003u,
                                              0x20000004u, 0xe0000005u, 0};

// One compression to run every LayerDataForms test under. The name becomes the test's suffix
// through the lambda given to INSTANTIATE_TEST_SUITE_P.
struct Form {
  const char* name;
  Compression compression;
};

class LayerDataForms : public testing::TestWithParam<Form> {};

TEST_P(LayerDataForms, GiveTheCellsWithFlagsAndWithoutTheFourthBit) {
  const Compression how = GetParam().compression;
  // Tiled breaks long base64 lines in some versions; white space is skipped.
  std::string text = "\n   " + base64(compressed(raw_bytes(kCells), how)) + "\n  ";
  // Position 8 lies four base64 digits past the leading newline and three spaces. So the break
  // falls inside the digits, and the decoder must skip white space between digits, not only around
  // them.
  text.insert(8, "\n ");
  // 6 is the number of cells the layer needs, matching kCells. "m.tmx" and the element name make
  // the prefix every error message begins with.
  EXPECT_EQ(decode_layer_data(text, Encoding::Base64, how, 6, "m.tmx", "tile layer \"A\""),
            kExpected);
}

TEST_P(LayerDataForms, StopAtTheCellsTheLayerNeeds) {
  const Compression how = GetParam().compression;
  // A stream of a million cells for a layer of six: the decoder must stop at six, not inflate
  // it all (it would allocate 4 MB; a bomb would allocate gigabytes).
  const std::vector<std::uint32_t> many(1 << 20, 7);
  // 1 << 20 cells of 7, 4 bytes each, before compression.
  const std::string text = base64(compressed(raw_bytes(many), how));
  const std::string message = error_of(
      [&] { decode_layer_data(text, Encoding::Base64, how, 6, "m.tmx", "tile layer \"A\""); });
  // Uncompressed, the size is known at once, so the exact count 1048576 is reported. Compressed
  // streams are cut off once they pass 6 cells, so only "more than" can be said.
  EXPECT_EQ(message, how == Compression::None
                         ? "m.tmx: tile layer \"A\": data holds 1048576 cells, the layer needs 6"
                         : "m.tmx: tile layer \"A\": data decompresses to more than the 6 cells "
                           "the layer needs");
}

TEST_P(LayerDataForms, RefuseTooFewCells) {
  const Compression how = GetParam().compression;
  // Five cells are 20 bytes. Every form reports the count, since the stream ends short of six
  // cells.
  const std::string text = base64(compressed(raw_bytes({1, 2, 3, 4, 5}), how));
  EXPECT_EQ(error_of([&] {
              decode_layer_data(text, Encoding::Base64, how, 6, "m.tmx", "tile layer \"A\"");
            }),
            "m.tmx: tile layer \"A\": data holds 5 cells, the layer needs 6");
}

TEST_P(LayerDataForms, RefuseAPartialCell) {
  const Compression how = GetParam().compression;
  std::string raw = raw_bytes(kCells);
  // kCells is 24 bytes; dropping one leaves 23, not a multiple of 4. The wording depends on
  // whether the bytes came out of a decompressor.
  raw.pop_back();
  const std::string text = base64(compressed(raw, how));
  const std::string message = error_of(
      [&] { decode_layer_data(text, Encoding::Base64, how, 6, "m.tmx", "tile layer \"A\""); });
  EXPECT_EQ(message, how == Compression::None
                         ? "m.tmx: tile layer \"A\": data has 23 bytes, not a whole number of "
                           "4-byte cells"
                         : "m.tmx: tile layer \"A\": data decompresses to 23 bytes, not a whole "
                           "number of 4-byte cells");
}

INSTANTIATE_TEST_SUITE_P(Tiled, LayerDataForms,
                         testing::Values(Form{"Uncompressed", Compression::None},
                                         Form{"Zlib", Compression::Zlib},
                                         Form{"Gzip", Compression::Gzip},
                                         Form{"Zstd", Compression::Zstd}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayerData, CsvGivesTheSameCells) {
  // The decimal values are kCells: 2147483650 = 0x80000002, 1073741827 = 0x40000003, 536870916 =
  // 0x20000004, 4026531845 = 0xf0000005. The comma before the line break is accepted.
  EXPECT_EQ(decode_layer_data("\n1,2147483650,1073741827,\n536870916,4026531845,0\n", Encoding::Csv,
                              Compression::None, 6, "m.tmx", "tile layer \"A\""),
            kExpected);
  EXPECT_EQ(decode_layer_data(" 1 , 2 ", Encoding::Csv, Compression::None, 2, "m", "l"),
            (std::vector<std::uint32_t>{1, 2}))
      << "blanks around numbers";
  // Blank text with a count of 0 gives no cells. The same empty data for a 6-cell layer fails, as
  // CsvEmpty shows.
  EXPECT_TRUE(decode_layer_data("  \n ", Encoding::Csv, Compression::None, 0, "m", "l").empty());
}

struct BadData {
  const char* name;
  std::string text;
  Encoding encoding;
  Compression compression;
  std::string message;
};

// Makes gtest print a failing parameter by its name rather than as the struct's raw bytes.
void PrintTo(const BadData& bad, std::ostream* os) { *os << bad.name; }

std::vector<BadData> bad_data() {
  const std::string raw = raw_bytes(kCells);
  // With false, deflate_bytes gives a zlib stream, since passing true under Compression::Zlib
  // fails the header check in ZlibIsGzip. XOR-ing byte 3 damages the body so that the data check
  // fails.
  std::string corrupt = deflate_bytes(raw, false);
  corrupt[3] = static_cast<char>(corrupt[3] ^ 0x55);
  std::string truncated = deflate_bytes(raw, true);
  // Half of a gzip stream must be reported as ending early, not as a decompression error.
  truncated.resize(truncated.size() / 2);
  std::string bad_zstd = zstd_bytes(raw);
  // Replacing the first byte breaks the start of the zstd frame. The decoder rejects it as an
  // unknown frame descriptor, as it does raw cells in NotCompressedAtAll.
  bad_zstd[0] = 'X';
  std::string short_zstd = zstd_bytes(raw);
  // Cutting the last 4 bytes leaves a zstd frame that stops before its end.
  short_zstd.resize(short_zstd.size() - 4);
  const std::string prefix = "m.tmx: tile layer \"A\": ";
  // CSV cells are counted from 1, so "x" in third place is cell 3. 4294967296 is one above the
  // largest 32-bit value. base64(raw) has 32 digits, and one more digit adds only 6 bits, not a
  // whole byte.
  return {
      {"CsvLetter", "1,2,x,4,5,6", Encoding::Csv, Compression::None,
       prefix + "CSV data has something other than a number at cell 3"},
      {"CsvNegative", "1,-2,3,4,5,6", Encoding::Csv, Compression::None,
       prefix + "CSV data has something other than a number at cell 2"},
      {"CsvDoubleComma", "1,,3,4,5,6", Encoding::Csv, Compression::None,
       prefix + "CSV data has something other than a number at cell 2"},
      {"CsvTooLarge", "1,4294967296,3,4,5,6", Encoding::Csv, Compression::None,
       prefix + "CSV data has a number above 4294967295 at cell 2"},
      {"CsvTooMany", "1,2,3,4,5,6,7", Encoding::Csv, Compression::None,
       prefix + "data holds more than the 6 cells the layer needs"},
      {"CsvTooFew", "1,2,3", Encoding::Csv, Compression::None,
       prefix + "data holds 3 cells, the layer needs 6"},
      {"CsvEmpty", "", Encoding::Csv, Compression::None,
       prefix + "data holds no cells, the layer needs 6 cells"},
      {"CsvCompressed", "1,2,3,4,5,6", Encoding::Csv, Compression::Zlib,
       prefix + "CSV data cannot be compressed"},
      {"Base64BadDigit", base64(raw).replace(5, 1, "*"), Encoding::Base64, Compression::None,
       prefix + "bad base64 (\"*\" is not a base64 digit)"},
      {"Base64AfterPadding", "AQAA=AAA", Encoding::Base64, Compression::None,
       prefix + "bad base64 (data after the '=' padding)"},
      {"Base64Length", base64(raw) + "A", Encoding::Base64, Compression::None,
       prefix + "bad base64 (its length is not a whole number of bytes)"},
      {"ZlibCorrupt", base64(corrupt), Encoding::Base64, Compression::Zlib,
       prefix + "data does not decompress (incorrect data check)"},
      {"ZlibIsGzip", base64(deflate_bytes(raw, true)), Encoding::Base64, Compression::Zlib,
       prefix + "data does not decompress (incorrect header check)"},
      {"GzipTruncated", base64(truncated), Encoding::Base64, Compression::Gzip,
       prefix + "compressed data ends early"},
      {"ZstdCorrupt", base64(bad_zstd), Encoding::Base64, Compression::Zstd,
       prefix + "data does not decompress (Unknown frame descriptor)"},
      {"ZstdTruncated", base64(short_zstd), Encoding::Base64, Compression::Zstd,
       prefix + "compressed data ends early"},
      {"NotCompressedAtAll", base64(raw), Encoding::Base64, Compression::Zstd,
       prefix + "data does not decompress (Unknown frame descriptor)"},
  };
}

class BadLayerData : public testing::TestWithParam<BadData> {};

TEST_P(BadLayerData, FailsNamingTheElement) {
  const BadData& bad = GetParam();
  EXPECT_EQ(error_of([&] {
              // Every bad case decodes for a 6-cell layer with the same file and element names, so
              // each message starts with the prefix built in bad_data.
              decode_layer_data(bad.text, bad.encoding, bad.compression, 6, "m.tmx",
                                "tile layer \"A\"");
            }),
            bad.message);
}

// bad_data() runs once, when the suite is registered, and each case is named by its name field.
INSTANTIATE_TEST_SUITE_P(Tiled, BadLayerData, testing::ValuesIn(bad_data()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace durmalt::tiled::detail
