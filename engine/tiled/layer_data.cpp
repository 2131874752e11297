// Decoding a tile layer's data: CSV, or base64 of little-endian 32-bit GIDs, uncompressed or
// compressed with zlib, gzip or zstd. The output never grows past the cells the layer needs.
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "tiled/tiled_readers.h"

namespace durmalt::tiled::detail {
namespace {

// The fourth flag bit (hexagonal maps' 120-degree rotation) is cleared from every GID.
constexpr std::uint32_t kKeptBits = kFlipHorizontal | kFlipVertical | kFlipDiagonal | kGidIndexMask;

class DataError {
 public:
  DataError(const std::string& path, const std::string& element) : path_(path), element_(element) {}
  [[noreturn]] void fail(const std::string& problem) const {
    throw LoadError(path_, element_ + ": " + problem);
  }

 private:
  const std::string& path_;
  const std::string& element_;
};

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string cells_text(std::size_t n) { return std::to_string(n) + (n == 1 ? " cell" : " cells"); }

std::vector<std::uint32_t> decode_csv(std::string_view text, std::size_t cells,
                                      const DataError& error) {
  std::vector<std::uint32_t> gids;
  // Every cell takes at least two characters but the last, so the text bounds the allocation.
  gids.reserve(std::min(cells, text.size() / 2 + 1));
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skip_space = [&] {
    while (i < n && is_space(text[i])) ++i;
  };
  skip_space();
  if (i == n) {
    if (cells != 0) error.fail("data holds no cells, the layer needs " + cells_text(cells));
    return gids;
  }
  while (true) {
    skip_space();
    if (i == n || text[i] < '0' || text[i] > '9') {
      error.fail("CSV data has something other than a number at cell " +
                 std::to_string(gids.size() + 1));
    }
    std::uint64_t value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (value > 0xffffffffu) {
        error.fail("CSV data has a number above 4294967295 at cell " +
                   std::to_string(gids.size() + 1));
      }
      ++i;
    }
    if (gids.size() == cells) {
      error.fail("data holds more than the " + cells_text(cells) + " the layer needs");
    }
    gids.push_back(static_cast<std::uint32_t>(value) & kKeptBits);
    skip_space();
    if (i == n) break;
    if (text[i] != ',') {
      error.fail("CSV data has something other than a number at cell " +
                 std::to_string(gids.size() + 1));
    }
    ++i;
    // Tiled ends each row with a comma, and a trailing comma after the last is harmless.
    skip_space();
    if (i == n) break;
  }
  if (gids.size() != cells) {
    error.fail("data holds " + cells_text(gids.size()) + ", the layer needs " +
               std::to_string(cells));
  }
  return gids;
}

constexpr std::uint8_t kNotBase64 = 0xff;

constexpr std::array<std::uint8_t, 256> make_base64_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kNotBase64;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}

// The bytes of base64 `text`: white space anywhere is skipped, '=' padding may end it (or be
// left out); anything else is an error.
std::string decode_base64(std::string_view text, const DataError& error) {
  static constexpr auto kTable = make_base64_table();
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t padding = 0;
  std::size_t symbols = 0;
  for (const char c : text) {
    if (is_space(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const std::uint8_t v = kTable[static_cast<unsigned char>(c)];
    if (v == kNotBase64 || padding != 0) {
      error.fail(padding != 0 ? "bad base64 (data after the '=' padding)"
                              : "bad base64 (character " + std::to_string(symbols + padding + 1) +
                                    " is not a base64 digit)");
    }
    ++symbols;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xffu));
    }
  }
  if (symbols % 4 == 1 || padding > 2 || (padding != 0 && (symbols + padding) % 4 != 0)) {
    error.fail("bad base64 (its length is not a whole number of bytes)");
  }
  return out;
}

// Output into the GID array, grown as the stream delivers but never past `cells` GIDs. The
// stream decides the size: a first guess from what the input could at most decompress to.
class GidSink {
 public:
  GidSink(std::size_t cells, std::size_t first_guess_bytes)
      : cells_(cells), gids_(std::min(cells, first_guess_bytes / 4 + 1)) {}

  // Room for the next bytes; empty when the sink holds all `cells` GIDs.
  std::pair<unsigned char*, std::size_t> room() {
    if (bytes_ == gids_.size() * 4) {
      if (gids_.size() == cells_) return {nullptr, 0};
      gids_.resize(std::min(cells_, std::max<std::size_t>(gids_.size() * 2, 1024)));
    }
    return {reinterpret_cast<unsigned char*>(gids_.data()) + bytes_, gids_.size() * 4 - bytes_};
  }
  void wrote(std::size_t n) { bytes_ += n; }
  std::size_t bytes() const { return bytes_; }

  std::vector<std::uint32_t> finish(const DataError& error) {
    if (bytes_ % 4 != 0) {
      error.fail("data decompresses to " + std::to_string(bytes_) +
                 " bytes, not a whole number of 4-byte cells");
    }
    if (bytes_ != cells_ * 4) {
      error.fail("data holds " + cells_text(bytes_ / 4) + ", the layer needs " +
                 std::to_string(cells_));
    }
    return std::move(gids_);
  }

 private:
  std::size_t cells_;
  std::vector<std::uint32_t> gids_;
  std::size_t bytes_ = 0;
};

[[noreturn]] void too_much(std::size_t cells, const DataError& error) {
  error.fail("data decompresses to more than the " + cells_text(cells) + " the layer needs");
}

struct InflateEnd {
  void operator()(z_stream* s) const { inflateEnd(s); }
};

std::vector<std::uint32_t> inflate_gids(const std::string& in, bool gzip, std::size_t cells,
                                        const DataError& error) {
  z_stream stream{};
  if (inflateInit2(&stream, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) {
    error.fail("cannot start decompressing");
  }
  const std::unique_ptr<z_stream, InflateEnd> owner(&stream);
  // Deflate's best ratio is 1032:1, so the input bounds what it can give.
  GidSink sink(cells, std::min<std::size_t>(in.size(), SIZE_MAX / 1040) * 1032);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  std::size_t left_in = in.size();
  while (true) {
    const auto [out, room] = sink.room();
    unsigned char spare = 0;
    // Once the sink is full, one more byte tells a stream that ends there from one that would
    // go on.
    const bool full = out == nullptr;
    stream.next_out = full ? &spare : out;
    const auto out_chunk = static_cast<uInt>(full ? 1 : std::min<std::size_t>(room, 1u << 30));
    stream.avail_out = out_chunk;
    const auto in_chunk = static_cast<uInt>(std::min<std::size_t>(left_in, 1u << 30));
    stream.avail_in = in_chunk;
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out_chunk - stream.avail_out;
    left_in -= in_chunk - stream.avail_in;
    if (full && produced != 0) too_much(cells, error);
    if (!full) sink.wrote(produced);
    if (status == Z_STREAM_END) break;
    if (status == Z_BUF_ERROR && left_in == 0) error.fail("compressed data ends early");
    if (status != Z_OK && status != Z_BUF_ERROR) {
      error.fail(std::string("data does not decompress (") +
                 (stream.msg != nullptr ? stream.msg : "zlib error") + ")");
    }
  }
  return sink.finish(error);
}

struct ZstdFree {
  void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

std::vector<std::uint32_t> unzstd_gids(const std::string& in, std::size_t cells,
                                       const DataError& error) {
  const std::unique_ptr<ZSTD_DCtx, ZstdFree> context(ZSTD_createDCtx());
  if (!context) error.fail("cannot start decompressing");
  // The frame states its size when the writer knew it (Tiled's does); it is only a guess.
  const unsigned long long stated = ZSTD_getFrameContentSize(in.data(), in.size());
  const std::size_t guess =
      stated == ZSTD_CONTENTSIZE_UNKNOWN || stated == ZSTD_CONTENTSIZE_ERROR
          ? in.size() * 8
          : static_cast<std::size_t>(std::min<unsigned long long>(stated, cells * 4ull));
  GidSink sink(cells, guess);
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  std::size_t status = 1;
  while (true) {
    const auto [out, room] = sink.room();
    unsigned char spare = 0;
    const bool full = out == nullptr;
    ZSTD_outBuffer output{full ? &spare : out, full ? 1 : room, 0};
    status = ZSTD_decompressStream(context.get(), &output, &input);
    if (ZSTD_isError(status) != 0) {
      error.fail(std::string("data does not decompress (") + ZSTD_getErrorName(status) + ")");
    }
    if (full && output.pos != 0) too_much(cells, error);
    if (!full) sink.wrote(output.pos);
    if (status == 0) {
      // A frame ended; Tiled writes one, but further frames would continue the data.
      if (input.pos == input.size) break;
      continue;
    }
    if (input.pos == input.size && output.pos < output.size) {
      error.fail("compressed data ends early");
    }
  }
  return sink.finish(error);
}

}  // namespace

std::vector<std::uint32_t> decode_layer_data(std::string_view text, Encoding encoding,
                                             Compression compression, std::size_t cells,
                                             const std::string& path, const std::string& element) {
  const DataError error(path, element);
  if (encoding == Encoding::Csv) {
    if (compression != Compression::None) error.fail("CSV data cannot be compressed");
    return decode_csv(text, cells, error);
  }
  if (encoding != Encoding::Base64) error.fail("data is not CSV or base64");
  const std::string bytes = decode_base64(text, error);
  std::vector<std::uint32_t> gids;
  switch (compression) {
    case Compression::None:
      if (bytes.size() % 4 != 0) {
        error.fail("data has " + std::to_string(bytes.size()) +
                   " bytes, not a whole number of 4-byte cells");
      }
      if (bytes.size() / 4 != cells) {
        error.fail("data holds " + cells_text(bytes.size() / 4) + ", the layer needs " +
                   std::to_string(cells));
      }
      gids.resize(cells);
      if (cells != 0) std::memcpy(gids.data(), bytes.data(), cells * 4);
      break;
    case Compression::Zlib:
    case Compression::Gzip:
      gids = inflate_gids(bytes, compression == Compression::Gzip, cells, error);
      break;
    case Compression::Zstd:
      gids = unzstd_gids(bytes, cells, error);
      break;
  }
  // The data is little-endian; so is every machine this is built for but a big-endian one.
  if constexpr (std::endian::native == std::endian::big) {
    for (auto& gid : gids) {
      gid = ((gid & 0xffu) << 24) | ((gid & 0xff00u) << 8) | ((gid >> 8) & 0xff00u) | (gid >> 24);
    }
  }
  for (auto& gid : gids) gid &= kKeptBits;
  return gids;
}

}  // namespace durmalt::tiled::detail
