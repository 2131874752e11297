// --help and --version of durmalt_render and the examples, run as programs: both answer on
// standard output with status 0 and nothing on stderr, without a map, a window or a display;
// the help names every option of the usage on a line of its own.
#include <durmalt/config.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

using durmalt::testing::ChildProcess;

// Build directory from the configuration header; every program path below and each child's working
// directory come from it.
const std::string kBinaryDir = DURMALT_BINARY_DIR;

struct Program {
  const char* name;
  std::string path;
};

const Program kPrograms[] = {
    {"durmalt_render", kBinaryDir + "/tools/durmalt_render/durmalt_render"},
    {"walkabout", kBinaryDir + "/examples/walkabout/walkabout"},
    {"grid_explorer", kBinaryDir + "/examples/grid_explorer/grid_explorer"},
};

// Splits on newlines with getline: a final newline adds no empty line, and empty text gives no
// lines at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The options ("--scale", ...) a usage line names.
std::vector<std::string> options_of(const std::string& usage) {
  std::vector<std::string> options;
  std::istringstream in(usage);
  // Each whitespace-separated word holding "--" gives one option, from its first "--" up to the
  // first ']' or '|': "[--scale" gives "--scale", and "[--a|--b]" gives only "--a".
  for (std::string word; in >> word;) {
    const auto start = word.find("--");
    if (start == std::string::npos) continue;
    auto end = word.find_first_of("]|", start);
    options.push_back(word.substr(start, end == std::string::npos ? end : end - start));
  }
  return options;
}

TEST(ProgramHelp, HelpAndVersionAnswerOnStdoutWithStatusZero) {
  // The expected version output is the program's name, this suffix and one newline, nothing else.
  const std::string version = std::string(" (durmalt) ") + DURMALT_VERSION_STRING;
  struct Row {
    const char* name;
    std::vector<std::string> args;
    bool help;  ///< the help is expected, else the version
  };
  // The last two rows check that --help or --version ends parsing: options after them, bad or not,
  // are never reported.
  const Row rows[] = {
      {"--help", {"--help"}, true},
      {"--version", {"--version"}, false},
      {"--help after a usable option, anything after it unread",
       {"--frames", "3", "--help", "--no-such-option"},
       true},
      {"--version before files and bad options", {"--version", "a.tmx", "--bad"}, false},
  };
  for (const Program& program : kPrograms) {
    for (const Row& row : rows) {
      // A copy, so the substitution below changes only this program's run and not the row shared
      // by all programs.
      std::vector<std::string> args = row.args;
      // --frames is not an option of durmalt_render: --scale stands in for it.
      if (std::string(program.name) == "durmalt_render" && args[0] == "--frames") {
        args[0] = "--scale";
      }
      const std::string what = std::string(program.name) + " " + row.name;
      ChildProcess child(program.path, args, kBinaryDir);
      // Compared as an optional, so an empty result fails as surely as a nonzero status.
      EXPECT_EQ(child.wait_exit(std::chrono::seconds(30)), std::optional<int>(0)) << what;
      EXPECT_EQ(child.err_text(), "") << what;
      const std::vector<std::string> lines = lines_of(child.out_text());
      // An ASSERT returns from the whole test, skipping the remaining programs, rather than
      // indexing lines[0] of empty output.
      ASSERT_FALSE(lines.empty()) << what;
      if (!row.help) {
        EXPECT_EQ(child.out_text(), program.name + version + "\n") << what;
        continue;
      }
      const std::string usage_start = std::string("usage: ") + program.name + " ";
      EXPECT_EQ(lines[0].rfind(usage_start, 0), 0u) << what << ": " << lines[0];
      std::vector<std::string> options = options_of(lines[0]);
      // --help and --version are appended after this count, so the usage line itself must name at
      // least four options.
      EXPECT_GE(options.size(), 4u) << what << ": " << lines[0];
      options.push_back("--help");
      options.push_back("--version");
      for (const std::string& option : options) {
        int described = 0;
        for (const std::string& line : lines) {
          // A description line starts with two spaces, the option and a space; each option must
          // match exactly one line, so a missing or repeated entry fails.
          described += line.rfind("  " + option + " ", 0) == 0;
        }
        EXPECT_EQ(described, 1) << what << ": " << option << " on one line of its own";
      }
    }
  }
}

TEST(ProgramHelp, AnUnusableOptionBeforeHelpIsStillAUsageError) {
  for (const Program& program : kPrograms) {
    // Each program gets an option it does take, with the value 0; that must be refused with status
    // 2 before --help is acted on, with nothing on stdout and stderr starting "name: option
    // needs".
    const std::string bad = std::string(program.name) == "durmalt_render" ? "--scale" : "--frames";
    ChildProcess child(program.path, {bad, "0", "--help"}, kBinaryDir);
    EXPECT_EQ(child.wait_exit(std::chrono::seconds(30)), std::optional<int>(2)) << program.name;
    EXPECT_EQ(child.out_text(), "") << program.name;
    EXPECT_EQ(child.err_text().rfind(std::string(program.name) + ": " + bad + " needs", 0), 0u)
        << program.name << ": " << child.err_text();
  }
}

}  // namespace
