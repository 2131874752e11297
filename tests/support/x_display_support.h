// A test fixture base for programs that open windows on an X server (Xvfb in the test runs).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// Xlib's macros (None, Status, ...) clash with other headers; include it last.
#include <X11/Xlib.h>

/// Holds one connection to the X server for the whole test suite: a server whose last client
/// leaves resets itself, and a window opened during the reset would find no display. Set-up
/// waits out a reset the previous test program may have left (up to 2 s).
class XDisplayHeldTest : public testing::Test {
 protected:
  struct DisplayCloser {
    void operator()(Display* display) const noexcept { XCloseDisplay(display); }
  };

  static void SetUpTestSuite() {
    for (int i = 0; i < 100 && !keep_display; ++i) {
      keep_display.reset(XOpenDisplay(nullptr));
      if (!keep_display) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  static void TearDownTestSuite() { keep_display.reset(); }

  static inline std::unique_ptr<Display, DisplayCloser> keep_display;
};
