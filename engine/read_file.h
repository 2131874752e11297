// Reading a whole data file into memory, and quoting its text in messages, for the loaders of
// binding files, atlases and frame lists. Internal to the library.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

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

/// The bytes of the regular file at `path`. Throws LoadError "<path>: no such file",
/// "<path>: not a regular file" (a folder, a device) or "<path>: cannot read file".
inline std::string read_text_file(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) throw LoadError(path, "no such file");
  if (!std::filesystem::is_regular_file(status)) throw LoadError(path, "not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path, "cannot read file");
  std::ostringstream text;
  text << in.rdbuf();  // an empty file leaves `text` empty, which its parser reports
  if (in.bad()) throw LoadError(path, "cannot read file");
  return std::move(text).str();
}

/// `text` in double quotes for a one-line message: '"' and '\\' get a backslash, line breaks and
/// tabs are written \\n, \\r, \\t and other control bytes \\xNN, so that text from a data file
/// can never break the message's line. Other bytes (UTF-8 included) are kept.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace durmalt::detail
