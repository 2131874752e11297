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
#include "tiled/tiled_text.h"

namespace durmalt::tiled::detail {
namespace {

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
    gids.push_back(static_cast<std::uint32_t>(value) & kKeptGidBits);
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
constexpr std::uint8_t kBase64Space = 0xfe;
constexpr std::uint8_t kBase64Pad = 0xfd;

constexpr std::array<std::uint8_t, 256> make_base64_table() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kNotBase64;
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  for (const char c : {' ', '\n', '\r', '\t'}) table[static_cast<unsigned char>(c)] = kBase64Space;
  table['='] = kBase64Pad;
  return table;
}

constexpr auto kBase64Table = make_base64_table();

// The number of bytes base64 `text` decodes to. White space anywhere is skipped, '=' padding
// may end it (or be left out); anything else is an error.
std::size_t base64_length(std::string_view text, const DataError& error) {
  std::size_t symbols = 0;
  std::size_t padding = 0;
  for (const char c : text) {
    const std::uint8_t v = kBase64Table[static_cast<unsigned char>(c)];
    if (v < 64) {
      if (padding != 0) error.fail("bad base64 (data after the '=' padding)");
      ++symbols;
    } else if (v == kBase64Pad) {
      ++padding;
    } else if (v == kNotBase64) {
      error.fail("bad base64 (" + quote(std::string(1, c)) + " is not a base64 digit)");
    }
  }
  if (symbols % 4 == 1 || padding > 2 || (padding != 0 && (symbols + padding) % 4 != 0)) {
    error.fail("bad base64 (its length is not a whole number of bytes)");
  }
  return symbols / 4 * 3 + (symbols % 4 == 0 ? 0 : symbols % 4 - 1);
}

// Decodes base64 `text`, which base64_length accepted, into `out`, which holds exactly the
// length it gave.
void decode_base64(std::string_view text, unsigned char* out) {
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    const std::uint8_t v = kBase64Table[static_cast<unsigned char>(c)];
    if (v >= 64) continue;
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *out++ = static_cast<unsigned char>((acc >> bits) & 0xffu);
    }
  }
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
  const std::size_t length = base64_length(text, error);
  std::vector<std::uint32_t> gids;
  if (compression == Compression::None) {
    if (length % 4 != 0) {
      error.fail("data has " + std::to_string(length) +
                 " bytes, not a whole number of 4-byte cells");
    }
    if (length / 4 != cells) {
      error.fail("data holds " + cells_text(length / 4) + ", the layer needs " +
                 std::to_string(cells));
    }
    // Decoded straight into the cells: nothing of the layer's size is allocated twice.
    gids.resize(cells);
    decode_base64(text, reinterpret_cast<unsigned char*>(gids.data()));
  } else {
    std::string bytes(length, '\0');
    decode_base64(text, reinterpret_cast<unsigned char*>(bytes.data()));
    gids = compression == Compression::Zstd
               ? unzstd_gids(bytes, cells, error)
               : inflate_gids(bytes, compression == Compression::Gzip, cells, error);
  }
  // The data is little-endian; so is every machine this is built for but a big-endian one.
  if constexpr (std::endian::native == std::endian::big) {
    for (auto& gid : gids) {
      gid = ((gid & 0xffu) << 24) | ((gid & 0xff00u) << 8) | ((gid >> 8) & 0xff00u) | (gid >> 24);
    }
  }
  for (auto& gid : gids) gid &= kKeptGidBits;
  return gids;
}

}  // namespace durmalt::tiled::detail
