// Reading a whole data file into memory, for the loaders of binding files, atlases and frame
// lists. Internal to the library.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "errors.h"

namespace durmalt::detail {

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

}  // namespace durmalt::detail
