// Reading a whole data file into memory, and quoting its text in messages, for the loaders of
// binding files, atlases, frame lists, sheet images and the font. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <durmalt/config.h>

#include "errors.h"

namespace durmalt::detail {

/// A JSON reader's message without its "[json.exception.parse_error.101] " tag: the rest
/// ("parse error at line 2, column 5: ...") is what a user needs.
inline std::string json_error_text(std::string_view what) {
  if (const auto end = what.find("] ");
      !what.empty() && what.front() == '[' && end != std::string_view::npos) {
    what.remove_prefix(end + 2);
  }
  return std::string(what);
}

/// The deepest nesting of arrays and objects that the JSON readers take. Files of the library's
/// formats (Tiled maps with their deepest groups and class properties included) stay far below
/// it; beyond it, the recursion of a JSON library that copies, compares or prints a value could
/// exhaust the stack.
inline constexpr int kMaxJsonDepth = 512;

/// Refuses JSON text nested more than kMaxJsonDepth deep before it is parsed: throws
/// LoadError(path, "JSON nested more than 512 deep (at line L, column C)"), the place being the
/// bracket that goes too deep. Text that is not JSON passes unless its brackets go that deep;
/// the parser judges it then. One pass over the text, no allocation.
DURMALT_CORE_API void check_json_depth(std::string_view text, const std::string& path);

/// The largest data file that the loaders read: binding files, atlases, frame lists, sheet
/// images and the font. A bigger file is refused before any of it is read, so that a file of any
/// size costs at most this much memory.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{256} << 20;

/// The bytes of the regular file at `path`, at most `limit` of them. The file is checked before it
/// is read, so that a folder, a FIFO or a device (also behind a symbolic link) is refused at once
/// instead of blocking or reading forever. Throws LoadError "<path>: no such file",
/// "<path>: not a regular file", "<path>: cannot read file (<reason>)" with the system's reason,
/// or "<path>: the file is N bytes, more than the limit of L".
DURMALT_CORE_API std::string read_file(const std::string& path,
                                       std::size_t limit = kMaxDataFileBytes);

/// read_file for the text files (binding files, atlases, frame lists): the same checks and
/// messages.
inline std::string read_text_file(const std::string& path) { return read_file(path); }

/// The width and height in pixels that a PNG file's header gives, read without decoding the
/// image; nothing when `bytes` do not begin with the PNG signature and an IHDR chunk. Lets a
/// loader refuse an image too large for the renderer before it spends time and memory on it.
inline std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::string_view bytes) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  constexpr std::string_view kHeader("\0\0\0\x0dIHDR", 8);  // a 13-byte IHDR chunk
  if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(8, 8) != kHeader) {
    return std::nullopt;
  }
  const auto big_endian = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return std::pair{big_endian(16), big_endian(20)};
}

/// The width and height in pixels that an image file's header gives, read without decoding the
/// image: PNG (its IHDR chunk), BMP, GIF (the logical screen) and JPEG (its first frame header,
/// which may follow other segments). Nothing when `bytes` do not begin with one of these
/// headers, or end before the size. Lets a loader refuse an image too large for the renderer
/// before it spends time and memory on it, and gives a tileset's image size where the map
/// leaves it out.
DURMALT_CORE_API std::optional<std::pair<std::uint32_t, std::uint32_t>> image_header_size(
    std::string_view bytes);

/// The first bytes of the regular file at `path`, at most `count` of them: as much of a file's
/// header as a caller needs, with the checks and messages of read_file (no limit on the size).
DURMALT_CORE_API std::string read_file_start(const std::string& path, std::size_t count);

/// The refusal of an image of `width` x `height` pixels that the renderer cannot take as a
/// texture, its largest being `max_width` x `max_height`.
inline LoadError image_too_large(const std::string& path, std::uint64_t width, std::uint64_t height,
                                 int max_width, int max_height) {
  return LoadError(path, "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels, larger than the renderer's limit of " +
                             std::to_string(max_width) + " x " + std::to_string(max_height));
}

/// `text` in double quotes for a one-line message, escaped as escaped() does, and '"' gets a
/// backslash: text from a data file can neither break the message's line nor send the terminal
/// a command.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  std::size_t start = 0;
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos;
       quote = text.find('"', start)) {
    out += escaped(text.substr(start, quote - start)) + "\\\"";
    start = quote + 1;
  }
  return out + escaped(text.substr(start)) + "\"";
}

}  // namespace durmalt::detail
