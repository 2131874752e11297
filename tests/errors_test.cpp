// The one-line printer of the programs' start-up errors, and the wrapper that turns what a
// program's body throws into that line and the status 1.
#include "errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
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

struct BodyCase {
  const char* name;
  std::function<std::optional<int>()> body;
  std::optional<int> status;
  std::string printed;
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class RunReportingErrors : public ::testing::TestWithParam<BodyCase> {};

TEST_P(RunReportingErrors, PassesOnTheStatusOrPrintsWhatWasThrownAsOneLine) {
  std::ostringstream err;
  EXPECT_EQ(run_reporting_errors(err, "demo", GetParam().body), GetParam().status);
  EXPECT_EQ(err.str(), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunReportingErrors,
    ::testing::Values(
        BodyCase{"ReturnsAStatus", [] { return std::optional<int>(2); }, 2, ""},
        BodyCase{"GoesOn", [] { return std::optional<int>(); }, std::nullopt, ""},
        BodyCase{"LoadErrorAsItIs",
                 []() -> std::optional<int> { throw LoadError("conf/a.json", "line 3: bad"); }, 1,
                 "conf/a.json: line 3: bad\n"},
        BodyCase{"OtherExceptionNamesTheProgram",
                 []() -> std::optional<int> { throw std::runtime_error("no display\nat all"); }, 1,
                 "demo: no display at all\n"},
        BodyCase{"AnythingElse", []() -> std::optional<int> { throw 7; }, 1,
                 "demo: unexpected error\n"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace durmalt
