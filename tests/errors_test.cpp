// The escaping of names in messages, the one-line printer of the programs' start-up errors, and
// the wrapper that turns what a program's body throws into that line and the status 1.
#include "errors.h"
#include "read_file.h"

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
    ::testing::Values(
        PrintCase{"Plain", "assets/decterm.ttf: no such file",
                  "assets/decterm.ttf: no such file\n"},
        PrintCase{"Empty", "", "\n"},
        PrintCase{"LineBreakInside", "conf/a\nb.json: bad", "conf/a b.json: bad\n"},
        PrintCase{"WindowsLineEnd", "x.png: broken\r\nat byte 9", "x.png: broken  at byte 9\n"},
        PrintCase{"LoneCarriageReturn", "a\rb", "a b\n"},
        PrintCase{"TrailingLineBreakOfALibrary", "x.png: libpng error\n", "x.png: libpng error \n"},
        // A library's text may hold a name as it is: no terminal command gets
        // through, and backslashes (of names escaped already) stay.
        PrintCase{"EscapeSequence", "no \x1b[2Jfile \\x1b", "no \\x1b[2Jfile \\x1b\n"},
        PrintCase{"TabC1AndBrokenUtf8", "a\tb\xc2\x9b\xff\xe4\xb8",
                  "a\\tb\\xc2\\x9b\\xff\\xe4\\xb8\n"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

// Names from command lines and data files, as every message prints them: one line without a
// terminal command, from which the name's bytes can be told; valid UTF-8 as it is.
TEST(Escaped, PrintsNamesOnOneLineWithoutTerminalCommands) {
  struct Case {
    const char* name;
    std::string text;
    std::string printed;
  };
  const Case cases[] = {
      {"plain", "conf/keymap_game.json", "conf/keymap_game.json"},
      {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"backslash", "maps\\x1b.tmx", "maps\\\\x1b.tmx"},
      {"escape sequence", "\x1b[31mred\x1b[0m.tsx", "\\x1b[31mred\\x1b[0m.tsx"},
      {"other C0 controls and DEL", std::string("\0\x01\x07\x1f\x7f", 5),
       "\\x00\\x01\\x07\\x1f\\x7f"},
      {"C1 controls in UTF-8",
       "\xc2\x80\xc2\x9b"
       "2J\xc2\x9f",
       "\\xc2\\x80\\xc2\\x9b2J\\xc2\\x9f"},
      {"C1 control as a lone byte",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"UTF-8 of 2, 3 and 4 bytes kept", "\xc2\xa0ä€😀.png", "\xc2\xa0ä€😀.png"},
      {"stray continuation and bad lead",
       "a\x80"
       "b\xc0\xaf"
       "c\xf5\x80\x80\x80",
       "a\\x80b\\xc0\\xafc\\xf5\\x80\\x80\\x80"},
      {"overlong, surrogate, beyond U+10FFFF", "\xe0\x9f\xbf|\xed\xa0\x80|\xf4\x90\x80\x80",
       "\\xe0\\x9f\\xbf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80"},
      {"sequence cut short, then ASCII", "\xe2\x82x\xf0\x9f\x98", "\\xe2\\x82x\\xf0\\x9f\\x98"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::escaped(c.text), c.printed) << c.name;
  }
  EXPECT_EQ(detail::quoted("a\"b\\c\n\x1b\"ä"), "\"a\\\"b\\\\c\\n\\x1b\\\"ä\"");
  // A LoadError's line: the path escaped; the problem's raw bytes too, its backslashes kept.
  const LoadError error("maps/\x1b]0;x\x07.tmx", "tileset \"a\\x1b\": no \x1b[1m\xff");
  EXPECT_EQ(std::string(error.what()),
            "maps/\\x1b]0;x\\x07.tmx: tileset \"a\\x1b\": no \\x1b[1m\\xff");
  EXPECT_EQ(error.path(), "maps/\x1b]0;x\x07.tmx") << "the path as given";
}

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
