// The exception that every durmalt loader throws for bad data or a missing file.
#pragma once

#include <durmalt/config.h>

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace durmalt {

namespace detail {

/// `text` escaped for a one-line message, for a file name or a name read from a data file:
/// '\\' becomes "\\\\", line breaks and tabs "\\n", "\\r", "\\t", and every other byte that a
/// terminal could take as a command or that is not text is written "\\xNN": the C0 controls, DEL,
/// the C1 controls (each byte of their UTF-8 form) and every byte that is not part of valid UTF-8.
/// Valid UTF-8 is kept as it is. Printed, the result is one line without terminal commands, and
/// from it the name's bytes can be told exactly.
DURMALT_CORE_API std::string escaped(std::string_view text);

/// A whole message made safe to print as one line: line breaks become blanks and the other
/// bytes that escaped() writes "\\xNN" are written so too; backslashes are left as they are, since
/// the names in the message are escaped already.
DURMALT_CORE_API std::string printable_line(std::string_view message);

}  // namespace detail

/// A file that cannot be used. what() is one line of the form "<path>: <what is wrong>", ready
/// to be printed as it is; path() is the file (or folder) concerned.
class DURMALT_CORE_API LoadError : public std::runtime_error {
 public:
  /// The error for the file `path`; what() gives "<path>: <problem>" on one printable line: the
  /// path escaped as detail::escaped() does, and `problem` as detail::printable_line() does
  /// (which leaves backslashes: the names a problem quotes are escaped by its writer).
  LoadError(const std::string& path, const std::string& problem)
      : std::runtime_error(detail::escaped(path) + ": " + detail::printable_line(problem)),
        path_(path) {}
  /// The file (or folder) that cannot be used, as the loader was given it.
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

/// Writes `message` to `out` as one line and flushes it: line breaks that a library put into
/// the message become blanks, and other control characters and bytes that are not UTF-8 are
/// escaped (detail::printable_line). For the one start-up error line a program prints before it
/// ends, and for warnings.
inline void print_one_line(std::ostream& out, std::string_view message) {
  out << detail::printable_line(message) << std::endl;
}

/// Runs the part of a program that can fail and passes on what it returns: an exit status, or
/// nothing while the program goes on (a frame in a browser's frame callback). What it throws
/// becomes the program's one error line on `err` (print_one_line) and the status 1: a
/// LoadError as it is ("<path>: <problem>"), another exception as "<program>: <what>", anything
/// else as "<program>: unexpected error".
inline std::optional<int> run_reporting_errors(std::ostream& err, const std::string& program,
                                               const std::function<std::optional<int>()>& body) {
  try {
    return body();
  } catch (const LoadError& error) {
    print_one_line(err, error.what());
  } catch (const std::exception& error) {
    print_one_line(err, program + ": " + error.what());
  } catch (...) {
    print_one_line(err, program + ": unexpected error");
  }
  return 1;
}

}  // namespace durmalt
