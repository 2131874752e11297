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
#include <string>

#include "errors.h"

namespace {

namespace fs = std::filesystem;
using durmalt::LoadError;
using durmalt::detail::read_file;

class ReadFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("durmalt_read_file_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

TEST_F(ReadFileTest, ReadsARegularFileWholeAndThroughALink) {
  const std::string bytes("a\0b\xff\n", 5);
  std::ofstream(path("data.bin"), std::ios::binary) << bytes;
  fs::create_symlink(path("data.bin"), path("link.bin"));
  EXPECT_EQ(read_file(path("data.bin")), bytes);
  EXPECT_EQ(read_file(path("link.bin")), bytes);
  std::ofstream(path("empty.bin"), std::ios::binary).flush();
  EXPECT_EQ(read_file(path("empty.bin")), "");
}

TEST_F(ReadFileTest, RefusesWhatIsNoRegularFileAtOnceNamingTheReason) {
  fs::create_directory(path("folder"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", path("endless"));
  fs::create_symlink(path("loop_a"), path("loop_b"));
  fs::create_symlink(path("loop_b"), path("loop_a"));
  std::ofstream(path("plain"), std::ios::binary) << "x";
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
  fs::resize_file(big, std::uintmax_t{300} << 20);
  const auto start = std::chrono::steady_clock::now();
  try {
    read_file(big);
    ADD_FAILURE() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()),
              big + ": the file is 314572800 bytes, more than the limit of 268435456");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::ofstream(path("four"), std::ios::binary) << "1234";
  EXPECT_EQ(read_file(path("four"), 4), "1234");
  EXPECT_THROW(read_file(path("four"), 3), LoadError);
}

TEST(PngSize, ReadsTheHeaderOnlyOfAPngFile) {
  using durmalt::detail::png_size;
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string ihdr("\0\0\0\x0dIHDR", 8);
  const std::string size_20000("\0\0\x4e\x20\0\0\x4e\x20", 8);  // 20000 x 20000
  EXPECT_EQ(png_size(signature + ihdr + size_20000),
            (std::pair<std::uint32_t, std::uint32_t>{20000, 20000}));
  EXPECT_EQ(png_size(signature + ihdr + std::string("\xff\xff\xff\xff\0\0\0\x01", 8) + "rest"),
            (std::pair<std::uint32_t, std::uint32_t>{4294967295u, 1}));
  EXPECT_EQ(png_size(signature + ihdr + size_20000.substr(0, 7)), std::nullopt);  // short
  EXPECT_EQ(png_size("GIF89a" + ihdr + size_20000), std::nullopt);
  EXPECT_EQ(png_size(signature + std::string("\0\0\0\x0dIDAT", 8) + size_20000), std::nullopt);
  EXPECT_EQ(png_size(""), std::nullopt);
}

}  // namespace
