// Tests that need something of the machine beyond the build (an X display, a tool such as
// xdotool). Without it such a test is skipped on a developer's machine, but fails in continuous
// integration, so that a run that could not test anything cannot pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace durmalt::testing {

/// Whether the tests run in continuous integration: the environment variable CI is "true" (as
/// CI services set it).
inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

/// Whether an X display is named (DISPLAY set and not empty).
inline bool has_display() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

}  // namespace durmalt::testing

/// Skips the current test, saying `why`, when `available` is false; in continuous integration
/// (in_ci()) fails it instead. For a test's body or its fixture's SetUp (a fatal failure or a skip
/// in SetUp keeps the body from running).
#define DURMALT_TEST_NEEDS(available, why)                                   \
  do {                                                                       \
    if (!(available)) {                                                      \
      if (::durmalt::testing::in_ci()) {                                     \
        GTEST_FAIL() << (why) << " (CI=true: a test that cannot run fails)"; \
      }                                                                      \
      GTEST_SKIP() << (why);                                                 \
    }                                                                        \
  } while (false)
