// The command-line pieces that durmalt's programs share (engine_demo, the examples and
// durmalt_render): the usage error and the flags of a run that ends by itself.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

/// A command line that cannot be used; what() is one line naming the program and the problem.
/// The programs print it with their usage line and end with status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The whole decimal number that fills `text` ("-" allowed, no "+", no blanks, within long), or
/// nothing.
std::optional<long> whole_number(std::string_view text);

/// The finite decimal number that fills `text` ("-2.5", "1e-3", ".5"; "-" allowed, no "+", no
/// blanks, no "inf" or "nan"), or nothing.
std::optional<double> decimal_number(std::string_view text);

/// Reads the flag at args[i] when it is "--frames N" (end after N frames, N a positive whole
/// number) or "--screenshot FILE" (save the last frame as FILE), sets `frames` or `screenshot`
/// and moves i to the flag's value; returns false and changes nothing for any other argument.
/// Throws UsageError, each message starting with `program` and ": ", for "--frames" at the end
/// ("--frames needs a number of frames after it"), a value that is not a positive whole number
/// ("--frames needs a positive whole number, not \"0\"") and "--screenshot" without a file name
/// after it: at the end, empty, or another flag ("--screenshot needs a file name after it").
bool read_run_flag(std::string_view program, const std::vector<std::string>& args, std::size_t& i,
                   std::optional<long>& frames, std::optional<std::string>& screenshot);

}  // namespace command_line
