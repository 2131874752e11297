#include "read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace durmalt::detail {

namespace {

/// Owns one open file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

LoadError read_failure(const std::string& path, int error) {
  return LoadError(path, std::string("cannot read file (") + std::strerror(error) + ")");
}

LoadError too_large(const std::string& path, std::size_t size, std::size_t limit) {
  return LoadError(path, "the file is " + std::to_string(size) + " bytes, more than the limit of " +
                             std::to_string(limit));
}

}  // namespace

std::string read_file(const std::string& path, std::size_t limit) {
  // Looked at before it is opened: opening a FIFO waits for a writer, and opening some devices
  // has effects of its own.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw LoadError(path, "no such file");
    throw read_failure(path, errno);
  }
  if (!S_ISREG(status.st_mode)) throw LoadError(path, "not a regular file");

  // O_NONBLOCK: should the name have been replaced by a FIFO since, the open does not wait; the
  // check after it refuses what is open then.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) throw read_failure(path, errno);
  if (::fstat(file.get(), &status) != 0) throw read_failure(path, errno);
  if (!S_ISREG(status.st_mode)) throw LoadError(path, "not a regular file");
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size > limit) throw too_large(path, size, limit);

  // Read to the end, not to the size seen: the file may grow meanwhile, but never past `limit`.
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (true) {
    if (done == bytes.size()) {
      if (bytes.size() > limit) throw too_large(path, bytes.size(), limit);
      bytes.resize(bytes.size() + std::max<std::size_t>(4096, bytes.size() / 2));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw read_failure(path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (done > limit) throw too_large(path, done, limit);
  bytes.resize(done);
  return bytes;
}

void check_json_depth(std::string_view text, const std::string& path) {
  const std::size_t n = text.size();
  int depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    switch (text[i]) {
      case '"':
        // To the closing quote: the first one after an even number of backslashes.
        while (true) {
          const void* quote = std::memchr(text.data() + i + 1, '"', n - i - 1);
          if (quote == nullptr) return;  // an unclosed string: not JSON, no deeper bracket
          const auto close =
              static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
          std::size_t backslashes = 0;
          while (text[close - 1 - backslashes] == '\\') ++backslashes;
          i = close;
          if (backslashes % 2 == 0) break;
        }
        break;
      case '[':
      case '{':
        if (++depth > kMaxJsonDepth) {
          const std::size_t line_start = text.rfind('\n', i);
          const std::size_t line =
              1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + i, '\n'));
          const std::size_t column = line_start == std::string_view::npos ? i + 1 : i - line_start;
          throw LoadError(path, "JSON nested more than " + std::to_string(kMaxJsonDepth) +
                                    " deep (at line " + std::to_string(line) + ", column " +
                                    std::to_string(column) + ")");
        }
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
}

}  // namespace durmalt::detail
