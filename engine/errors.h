// The exception that every durmalt loader throws for bad data or a missing file.
#pragma once

#include <stdexcept>
#include <string>

namespace durmalt {

/// A file that cannot be used. what() is one line of the form "<path>: <what is wrong>", ready
/// to be printed as it is; path() is the file (or folder) concerned.
class LoadError : public std::runtime_error {
 public:
  LoadError(const std::string& path, const std::string& problem)
      : std::runtime_error(path + ": " + problem), path_(path) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

}  // namespace durmalt
