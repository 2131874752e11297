// Waiting in tests for something another process or the X server does: polling a condition
// until it holds or a deadline passes, never a fixed wait.
#pragma once

#include <chrono>
#include <thread>

namespace durmalt::testing {

/// Calls `done` until it returns true (then true) or `timeout` has passed (then false), pausing
/// `interval` between calls; `done` is called at least once. A condition that finds waiting
/// pointless (the program it watches has ended) returns true and records why itself.
template <typename Done>
bool poll_until(std::chrono::milliseconds timeout, std::chrono::milliseconds interval,
                Done&& done) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace durmalt::testing
