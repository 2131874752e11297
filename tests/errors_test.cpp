// The one-line printer of the programs' start-up errors.
#include "errors.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace durmalt {
namespace {

struct PrintCase {
  const char* name;
  std::string message;
  std::string printed;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintOneLine : public ::testing::TestWithParam<PrintCase> {};

// A stream buffer that keeps what it is given and counts the flushes.
class CountingBuffer final : public std::stringbuf {
 public:
  int flushes = 0;

 protected:
  int sync() override {
    ++flushes;
    return std::stringbuf::sync();
  }
};

TEST_P(PrintOneLine, WritesTheMessageAsOneFlushedLine) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  print_one_line(out, GetParam().message);
  EXPECT_EQ(buffer.str(), GetParam().printed);
  EXPECT_GE(buffer.flushes, 1) << "the line must be out before the program ends";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintOneLine,
    ::testing::Values(PrintCase{"Plain", "assets/decterm.ttf: no such file",
                                "assets/decterm.ttf: no such file\n"},
                      PrintCase{"Empty", "", "\n"},
                      PrintCase{"LineBreakInside", "conf/a\nb.json: bad", "conf/a b.json: bad\n"},
                      PrintCase{"WindowsLineEnd", "x.png: broken\r\nat byte 9",
                                "x.png: broken  at byte 9\n"},
                      PrintCase{"LoneCarriageReturn", "a\rb", "a b\n"},
                      PrintCase{"TrailingLineBreakOfALibrary", "x.png: libpng error\n",
                                "x.png: libpng error \n"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace durmalt
