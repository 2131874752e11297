// Reading data files: what is refused before a byte is read (folders, FIFOs, devices, files
// past the size limit), the reasons given, and the helpers that make file names and image
// headers safe to use in one-line messages.
#include "read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "errors.h"

namespace {

namespace fs = std::filesystem;
using durmalt::LoadError;
using durmalt::detail::read_file;

// Each test gets an empty folder named after the process id, so parallel test processes do not
// share it; SetUp removes leftovers of an earlier run before creating it, and TearDown deletes it
// with everything made inside.
class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("durmalt_read_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Joins the name under the folder; an empty name yields the folder itself with a trailing
  // separator.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

TEST_F(ReadFileTest, ReadsARegularFileWholeAndThroughALink) {
  // Five bytes holding a NUL and 0xff, so the length must be given; the read must return every
  // byte unchanged.
  const std::string bytes("a\0b\xff\n", 5);
  std::ofstream(path("data.bin"), std::ios::binary) << bytes;
  // A symbolic link to a regular file is followed, not refused like the links in the next test.
  fs::create_symlink(path("data.bin"), path("link.bin"));
  EXPECT_EQ(read_file(path("data.bin")), bytes);
  EXPECT_EQ(read_file(path("link.bin")), bytes);
  // An empty regular file reads as an empty string rather than an error.
  std::ofstream(path("empty.bin"), std::ios::binary).flush();
  EXPECT_EQ(read_file(path("empty.bin")), "");
}

TEST_F(ReadFileTest, RefusesWhatIsNoRegularFileAtOnceNamingTheReason) {
  fs::create_directory(path("folder"));
  // The FIFO must exist for its case to test anything other than a missing file.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Through this link the check must look at the target, a character device, not at the link
  // itself.
  fs::create_symlink("/dev/zero", path("endless"));
  // Two links naming each other: resolving either fails with the system's too-many-links error,
  // whose text ends the message.
  fs::create_symlink(path("loop_a"), path("loop_b"));
  fs::create_symlink(path("loop_b"), path("loop_a"));
  std::ofstream(path("plain"), std::ios::binary) << "x";
  // Each message is the path as given, a colon, a space and the problem, and path() returns that
  // same path.
  const struct {
    const char* name;
    std::string file;
    std::string problem;
  } cases[] = {
      {"missing", path("missing.ttf"), "no such file"},
      {"under a plain file", path("plain") + "/inner.png", "no such file"},
      {"a folder", path("folder"), "not a regular file"},
      // A FIFO without a writer blocks an ordinary open forever.
      {"a FIFO", path("fifo"), "not a regular file"},
      // Read as a file, it never ends.
      {"a link to an endless device", path("endless"), "not a regular file"},
      {"a loop of links", path("loop_a"), "cannot read file (Too many levels of symbolic links)"},
      {"a name too long", path(std::string(300, 'n')), "cannot read file (File name too long)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_file(c.file);
      // Reached only when read_file returns; an exception other than LoadError escapes and fails
      // the test.
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), c.file + ": " + c.problem);
      EXPECT_EQ(e.path(), c.file);
    }
  }
}

TEST_F(ReadFileTest, RefusesAFilePastTheLimitBeforeReadingIt) {
  // Sparse: 300 MiB that take no disk space and, refused from their size, no time.
  const std::string big = path("big.png");
  std::ofstream(big, std::ios::binary).flush();
  // 300 << 20 is 314572800 bytes, above the limit of 268435456 (256 << 20) that the message names.
  fs::resize_file(big, std::uintmax_t{300} << 20);
  const auto start = std::chrono::steady_clock::now();
  try {
    read_file(big);
    ADD_FAILURE() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              big + ": the file is 314572800 bytes, more than the limit of 268435456");
  }
  // Five seconds bounds the call, so reading the 300 MiB before checking the size would show here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::ofstream(path("four"), std::ios::binary) << "1234";
  // The second argument replaces the limit: a file exactly at it is read, one byte over is
  // refused.
  EXPECT_EQ(read_file(path("four"), 4), "1234");
  EXPECT_THROW(read_file(path("four"), 3), LoadError);
}

TEST(PngSize, ReadsTheHeaderOnlyOfAPngFile) {
  using durmalt::detail::png_size;
  // The input is the 8-byte signature, a chunk header of length 13 and type IHDR, then big-endian
  // width and height.
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string ihdr("\0\0\0\x0dIHDR", 8);
  const std::string size_20000("\0\0\x4e\x20\0\0\x4e\x20", 8);  // 20000 x 20000
  EXPECT_EQ(png_size(signature + ihdr + size_20000),
            (std::pair<std::uint32_t, std::uint32_t>{20000, 20000}));
  // The largest 32-bit width comes back unchanged, and bytes after the height are ignored.
  EXPECT_EQ(png_size(signature + ihdr + std::string("\xff\xff\xff\xff\0\0\0\x01", 8) + "rest"),
            (std::pair<std::uint32_t, std::uint32_t>{4294967295u, 1}));
  // Each of these fails one check: a height cut to three bytes, another signature, a first chunk
  // other than IHDR, no bytes at all.
  EXPECT_EQ(png_size(signature + ihdr + size_20000.substr(0, 7)), std::nullopt);  // short
  EXPECT_EQ(png_size("GIF89a" + ihdr + size_20000), std::nullopt);
  EXPECT_EQ(png_size(signature + std::string("\0\0\0\x0dIDAT", 8) + size_20000), std::nullopt);
  EXPECT_EQ(png_size(""), std::nullopt);
}

TEST(ImageHeaderSize, ReadsTheSizeFromTheHeaderOfEachFormat) {
  using durmalt::detail::image_header_size;
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // Builds a byte string from ints, so zeros and bytes above 0x7f need no escapes.
  const auto bytes = [](std::initializer_list<int> list) {
    std::string out;
    for (const int b : list) out += static_cast<char>(b);
    return out;
  };
  // BMP: file header (14 bytes), then the info header's size, width and height.
  const std::string bmp_file = "BM" + std::string(12, '\0');
  // Start of image, then an APP0 segment whose length 4 counts its own two length bytes plus 'J'
  // and 'F'; each JPEG row appends its segments after it.
  const std::string jpeg_app0 = bytes({0xff, 0xd8, 0xff, 0xe0, 0, 4, 'J', 'F'});
  struct Row {
    const char* name;
    std::string bytes;
    Size size;
  };
  // BMP sizes are little-endian: a negative height (0xfffffffe is -2) gives its absolute value
  // while a negative width fails, and the 12-byte OS/2 header holds 16-bit sizes; a JPEG frame
  // gives height before width, found after fill bytes and a skipped 0xc4 segment, and a scan
  // before any frame gives none.
  const Row rows[] = {
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\0\x07", 24),
       Size{{20000, 7}}},
      {"BMP", bmp_file + bytes({40, 0, 0, 0, 0x13, 0, 0, 0, 0x0a, 0, 0, 0}), Size{{19, 10}}},
      {"BMP stored top row first",
       bmp_file + bytes({40, 0, 0, 0, 3, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff}), Size{{3, 2}}},
      {"BMP of OS/2", bmp_file + bytes({12, 0, 0, 0, 0x10, 0x27, 5, 0, 0, 0, 0, 0}),
       Size{{10000, 5}}},
      {"BMP of negative width", bmp_file + bytes({40, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 1, 0, 0, 0}),
       std::nullopt},
      {"GIF", "GIF89a" + bytes({0x40, 0x01, 0xf0, 0x00}), Size{{320, 240}}},
      {"JPEG, the frame after other segments and fill bytes",
       jpeg_app0 + bytes({0xff, 0xff, 0xc2, 0, 11, 8, 0x01, 0xe0, 0x02, 0x80, 3}),
       Size{{640, 480}}},
      {"JPEG whose huffman table (0xc4) is no frame",
       jpeg_app0 + bytes({0xff, 0xc4, 0, 2, 0xff, 0xc0, 0, 11, 8, 0, 9, 0, 7, 3}), Size{{7, 9}}},
      {"JPEG cut short before the frame", jpeg_app0 + bytes({0xff, 0xc0, 0, 11, 8}), std::nullopt},
      {"JPEG whose scan starts before any frame", jpeg_app0 + bytes({0xff, 0xda, 0, 2, 0, 0}),
       std::nullopt},
      {"GIF cut short", "GIF87a" + bytes({1, 0, 1}), std::nullopt},
      {"another format", "\0\0\x02\0 a TGA file", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(image_header_size(row.bytes), row.size) << row.name;
}

TEST_F(ReadFileTest, ReadsTheStartOfAFileWithTheSameChecks) {
  std::ofstream(path("data.bin")) << "0123456789";
  // At most the given count is returned, or the whole file when it is shorter.
  EXPECT_EQ(durmalt::detail::read_file_start(path("data.bin"), 4), "0123");
  EXPECT_EQ(durmalt::detail::read_file_start(path("data.bin"), 100), "0123456789");
  EXPECT_THROW(durmalt::detail::read_file_start(path("none"), 4), LoadError);
  // path("") names the test folder itself, which must be refused like any other folder.
  EXPECT_THROW(durmalt::detail::read_file_start(path(""), 4), LoadError);
}

}  // namespace
