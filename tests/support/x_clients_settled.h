// Waiting until the X server has let go of clients that have ended. Xvfb may drop a new
// connection that arrives while it is still closing an ended client's; a test that starts a
// program right after short-lived X clients (x11_probe, xdotool) waits for this first.
// Needs the X-Resource extension's client library (X11::XRes).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// Xlib last in every includer: its macros (None, Bool, Status) clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace durmalt::testing {

/// Whether process `pid` is still running (a zombie has ended).
inline bool process_running(pid_t pid) {
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

/// Whether every client that the X server on `d` still holds belongs to a running process (by
/// the process ids the server knows of its local clients); false also when the server cannot
/// tell (no X-Resource extension).
inline bool ended_clients_closed(Display* d) {
  XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};  // client 0: every client
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(d, 1, &all, &count, &ids) != Success) return false;
  bool closed = true;
  for (long i = 0; i < count && closed; ++i) {
    const pid_t pid = XResGetClientPid(&ids[i]);
    if (pid > 0 && !process_running(pid)) closed = false;
  }
  XResClientIdsDestroy(count, ids);
  return closed;
}

/// Polls the server on `d` until ended_clients_closed holds; false when it does not within
/// `timeout`.
inline bool wait_for_ended_clients_closed(Display* d, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ended_clients_closed(d)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace durmalt::testing
