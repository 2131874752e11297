// Helpers of the Tiled loader's tests: layer data in every encoding (base64 and the cells' bytes
// come from tiled_encoding.h), images that Tiled itself can read, and a folder of fixture files
// per test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors.h"
#include "tiled/tiled_readers.h"
#include "tiled_encoding.h"

namespace tiled_fixtures {

/// `in` deflated in the zlib (or, with `gzip`, the gzip) format.
inline std::string deflate_bytes(const std::string& in, bool gzip) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY),
            Z_OK);
  std::string out(deflateBound(&stream, in.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

/// `in` compressed as one zstd frame.
inline std::string zstd_bytes(const std::string& in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const std::size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3);
  EXPECT_FALSE(ZSTD_isError(n));
  out.resize(n);
  return out;
}

/// `raw` compressed as `how` says.
inline std::string compressed(const std::string& raw, durmalt::tiled::detail::Compression how) {
  using durmalt::tiled::detail::Compression;
  switch (how) {
    case Compression::None:
      return raw;
    case Compression::Zlib:
      return deflate_bytes(raw, false);
    case Compression::Gzip:
      return deflate_bytes(raw, true);
    case Compression::Zstd:
      return zstd_bytes(raw);
  }
  return raw;
}

/// A width x height 24-bit BMP of one colour: an image Tiled reads (it sizes image tilesets from
/// their images); durmalt's loader reads its header where a map leaves the size out.
inline std::string bmp(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * height);
  std::string out;
  auto u16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  out += "BM";
  u32(size);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<std::uint32_t>(width));
  u32(static_cast<std::uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(static_cast<std::uint32_t>(row * height));
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < row; ++x) out += static_cast<char>(x < width * 3 ? 0x40 : 0);
  }
  return out;
}

/// A PNG file of `width` x `height` RGBA pixels as its header says, whose compressed data are
/// `rows` rows of the colour (40, 80, 120, 255): a whole image when rows == height, else one cut
/// short.
inline std::string png_file(std::uint32_t width, std::uint32_t height, int rows) {
  const auto chunk = [](const char* type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(data.size() >> shift);
    const std::string body = type + data;
    const uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
    return out;
  };
  std::string header;
  for (const std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(v >> shift);
  }
  header += std::string("\x08\x06\0\0\0", 5);
  std::string raw;
  for (int y = 0; y < rows; ++y) {
    raw += '\0';
    for (std::uint32_t x = 0; x < width; ++x) raw += std::string("\x28\x50\x78\xff", 4);
  }
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf size = static_cast<uLongf>(packed.size());
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

/// An image file that no program may decode, and the start of the line refusing it (after
/// "<file>: ").
struct BadImage {
  const char* name;
  std::string bytes;
  std::string line;
};

/// Images refused from their header, cut short or not images at all.
inline std::vector<BadImage> bad_images() {
  const std::string limit = ", larger than the renderer's limit of 16384 x 16384";
  const std::string whole = png_file(8, 8, 8);
  return {
      {"a header claiming 2^31-1 x 2^31-1", png_file(2147483647u, 2147483647u, 0),
       "the image is 2147483647 x 2147483647 pixels" + limit},
      {"20000 x 20000 pixels of which a few rows are written: refused from the header",
       png_file(20000, 20000, 3), "the image is 20000 x 20000 pixels" + limit},
      {"cut short", whole.substr(0, whole.size() - 20), "cannot load the image: "},
      {"not an image", "just text", "cannot load the image: "},
  };
}

/// A 1 x 1 map whose one tileset draws from the image `image` (8 x 8): as the tileset's image,
/// or as its one tile's image in an image collection when `collection`.
inline std::string one_image_map(const std::string& image, bool collection) {
  const std::string source = "<image source=\"" + image + "\" width=\"8\" height=\"8\"/>";
  return R"(<map orientation="isometric" width="1" height="1" tilewidth="8" tileheight="4">
 <tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="1")" +
         std::string(collection ? ">\n<tile id=\"0\">" + source + "</tile>"
                                : " columns=\"1\">\n" + source) +
         R"(</tileset><layer id="1" name="g" width="1" height="1"><data encoding="csv">1</data>
 </layer></map>)";
}

/// A test with a fresh folder of its own, removed afterwards (kept, for a look at the files,
/// when DURMALT_KEEP_TEST_FILES is set).
class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("durmalt_tiled_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (std::getenv("DURMALT_KEEP_TEST_FILES") != nullptr) {
      std::printf("test files kept in %s\n", dir_.string().c_str());
      return;
    }
    std::filesystem::remove_all(dir_);
  }

  /// Writes `text` as <folder>/<name> (sub-folders made) and returns its path.
  std::filesystem::path write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  /// The message of the LoadError that `load` throws, with the folder written "DIR"; "(loaded)"
  /// when it throws nothing.
  template <typename Load>
  std::string error_of(Load&& load) const {
    try {
      load();
    } catch (const durmalt::LoadError& error) {
      std::string message = error.what();
      const std::string folder = dir_.string();
      for (auto at = message.find(folder); at != std::string::npos; at = message.find(folder)) {
        message.replace(at, folder.size(), "DIR");
      }
      return message;
    }
    return "(loaded)";
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace tiled_fixtures
