// Finding a program's window by its title on an X server, for x11_probe and for tests that hold
// a connection of their own.
#pragma once

#include <memory>
#include <optional>
#include <string>

// Xlib last in every includer: its macros (None, Bool, Status) clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace durmalt::testing {

/// The title (WM_NAME) of window `w`, if it has one.
inline std::optional<std::string> x_window_name(Display* d, ::Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) == 0 || name == nullptr) return std::nullopt;
  std::string result(name);
  XFree(name);
  return result;
}

/// Depth-first search from `w` down for a window titled `name`. A window that goes away during
/// the search raises an X error: the caller installs an error handler that ignores it.
inline std::optional<::Window> find_x_window(Display* d, ::Window w, const std::string& name) {
  if (x_window_name(d, w) == name) return w;
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return std::nullopt;
  const std::unique_ptr<::Window, int (*)(void*)> owned(children, XFree);
  for (unsigned int i = 0; i < count; ++i) {
    if (auto found = find_x_window(d, children[i], name)) return found;
  }
  return std::nullopt;
}

}  // namespace durmalt::testing
