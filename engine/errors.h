// The exception that every durmalt loader throws for bad data or a missing file.
#pragma once

#include <durmalt/config.h>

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

}  // namespace durmalt
