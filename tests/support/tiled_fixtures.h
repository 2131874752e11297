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
/// their images), while durmalt's loader only checks that it exists.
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
