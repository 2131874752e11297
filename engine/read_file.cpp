#include "read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace durmalt::detail {

namespace {

/// Owns one open file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&&) = delete;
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

namespace {

/// A regular file open for reading, and its size when it was opened.
struct RegularFile {
  FileDescriptor file;
  std::size_t size = 0;
};

/// The regular file at `path`, open for reading, and its size. Looked at before it is opened:
/// opening a FIFO waits for a writer, and opening some devices has effects of its own.
RegularFile open_regular_file(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw LoadError(path, "no such file");
    throw read_failure(path, errno);
  }
  if (!S_ISREG(status.st_mode)) throw LoadError(path, "not a regular file");

  // O_NONBLOCK: should the name have been replaced by a FIFO since, the open does not wait; the
  // check after it refuses what is open then.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) throw read_failure(path, errno);
  if (::fstat(file.get(), &status) != 0) throw read_failure(path, errno);
  if (!S_ISREG(status.st_mode)) throw LoadError(path, "not a regular file");
  return RegularFile{std::move(file), static_cast<std::size_t>(status.st_size)};
}

/// Reads from `file` into bytes[done, bytes.size()) until that is full or the file ends; the
/// number of bytes now held.
std::size_t read_into(const FileDescriptor& file, const std::string& path, std::string& bytes,
                      std::size_t done) {
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw read_failure(path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

std::string read_file(const std::string& path, std::size_t limit) {
  const RegularFile opened = open_regular_file(path);
  const FileDescriptor& file = opened.file;
  const std::size_t size = opened.size;
  if (size > limit) throw too_large(path, size, limit);

  // Read to the end, not to the size seen: the file may grow meanwhile, but never past `limit`.
  std::string bytes(size, '\0');
  std::size_t done = 0;
  while (true) {
    done = read_into(file, path, bytes, done);
    if (done < bytes.size()) break;
    if (bytes.size() > limit) throw too_large(path, bytes.size(), limit);
    bytes.resize(bytes.size() + std::max<std::size_t>(4096, bytes.size() / 2));
  }
  if (done > limit) throw too_large(path, done, limit);
  bytes.resize(done);
  return bytes;
}

std::string read_file_start(const std::string& path, std::size_t count) {
  const RegularFile opened = open_regular_file(path);
  std::string bytes(std::min(opened.size, count), '\0');
  bytes.resize(read_into(opened.file, path, bytes, 0));
  return bytes;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_header_size(std::string_view bytes) {
  if (const auto png = png_size(bytes)) return png;
  const auto byte = [&](std::size_t at) -> std::uint32_t {
    return static_cast<unsigned char>(bytes[at]);
  };
  const auto little16 = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  const auto little32 = [&](std::size_t at) { return little16(at) | little16(at + 2) << 16; };
  const auto big16 = [&](std::size_t at) { return byte(at) << 8 | byte(at + 1); };
  if (bytes.starts_with("BM") && bytes.size() >= 26) {
    if (little32(14) == 12) return std::pair{little16(18), little16(20)};  // OS/2's old header
    // A BMP stored top row first gives its height negative.
    const auto width = static_cast<std::int32_t>(little32(18));
    const auto height = static_cast<std::int32_t>(little32(22));
    if (width < 0 || height == INT32_MIN) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height < 0 ? -height : height)};
  }
  if ((bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) && bytes.size() >= 10) {
    return std::pair{little16(6), little16(8)};
  }
  if (bytes.starts_with("\xff\xd8")) {
    // Segments up to the first frame header (SOF0 to SOF15 but for DHT, JPG and DAC): each a
    // marker 0xff xx and, but for the standalone markers, a two-byte length.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
      if (byte(at) != 0xff) return std::nullopt;
      const std::uint32_t marker = byte(at + 1);
      if (marker == 0xff) {  // fill byte
        ++at;
        continue;
      }
      if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
        at += 2;
        continue;
      }
      if (marker == 0xd9 || marker == 0xda) return std::nullopt;  // image end, scan start
      const bool frame =
          marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
      if (frame) {
        if (at + 9 > bytes.size()) return std::nullopt;
        return std::pair{big16(at + 7), big16(at + 5)};
      }
      at += 2 + big16(at + 2);
    }
  }
  return std::nullopt;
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
