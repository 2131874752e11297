// The exception that every durmalt loader throws for bad data or a missing file.
#pragma once

#include <durmalt/config.h>

#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace durmalt {

/// A file that cannot be used. what() is one line of the form "<path>: <what is wrong>", ready
/// to be printed as it is; path() is the file (or folder) concerned.
class DURMALT_CORE_API LoadError : public std::runtime_error {
 public:
  /// The error for the file `path`; what() gives "<path>: <problem>".
  LoadError(const std::string& path, const std::string& problem)
      : std::runtime_error(path + ": " + problem), path_(path) {}
  /// The file (or folder) that cannot be used, as the loader was given it.
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

/// Writes `message` to `out` as one line and flushes it: line breaks that a library put into
/// the message become blanks. For the one start-up error line a program prints before it ends.
inline void print_one_line(std::ostream& out, std::string message) {
  for (char& c : message) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  out << message << std::endl;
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
