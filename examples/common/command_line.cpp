/*
 * Parses whole and decimal numbers strictly, and reads the two flags that make a program end on
 * its own. Each program's parser calls read_run_flag at every argument and gets UsageError when a
 * value is bad.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace command_line {

std::optional<long> whole_number(std::string_view text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars rejects a leading "+" or blank. ptr != end rejects trailing text such as "12x", and
  // an overflow sets ec, so none of these yields a number.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> decimal_number(std::string_view text) {
  // Not std::from_chars: Emscripten's C++ library lacks it for floating point. strtod reads more
  // (blanks, "+", hexadecimal, "inf", "nan"), which the characters allowed leave out.
  if (text.empty() || text.size() > 64 || text.front() == '+' ||
      text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // An overflow such as "1e999" gives infinity, which isfinite rejects.
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool read_run_flag(std::string_view program, const std::vector<std::string>& args, std::size_t& i,
                   std::optional<long>& frames, std::optional<std::string>& screenshot) {
  const std::string& flag = args[i];
  const std::string prefix = std::string(program) + ": ";
  if (flag == "--frames") {
    if (i + 1 == args.size())
      throw UsageError(prefix + "--frames needs a number of frames after it");
    const std::string& value = args[i + 1];
    const auto count = whole_number(value);
    if (!count || *count <= 0) {
      throw UsageError(prefix + "--frames needs a positive whole number, not \"" + value + "\"");
    }
    frames = count;
    ++i;
    return true;
  }
  if (flag == "--screenshot") {
    // A value that starts with "--" is taken to be the next flag, not a file name.
    if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
      throw UsageError(prefix + "--screenshot needs a file name after it");
    }
    screenshot = args[++i];
    return true;
  }
  return false;
}

}  // namespace command_line
