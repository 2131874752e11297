// x11_probe: looks at a program's window from outside, as the end-to-end tests need it.
//
//   x11_probe find NAME        prints the id of the first top-level window titled NAME
//   x11_probe geometry ID      prints "WIDTH HEIGHT" of window ID
//   x11_probe grab ID FILE     saves what window ID shows as a binary PPM (P6) file
//   x11_probe close ID         asks window ID to close, as a window manager does
//                              (a WM_DELETE_WINDOW client message)
//
// Works on the display named by DISPLAY. Exit status 0 on success, 1 when the window is not
// found or the request fails (with one line on stderr), 2 for a bad command line.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x_window_search.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

std::optional<Window> parse_window(std::string_view text) {
  unsigned long id = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return static_cast<Window>(id);
}

// The 8-bit value of one colour channel of an XImage pixel.
unsigned channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255UL / max);
}

int grab(Display* d, Window w, const std::string& file) {
  XWindowAttributes attrs;
  if (XGetWindowAttributes(d, w, &attrs) == 0) return 1;
  const std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(d, w, 0, 0, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height),
                AllPlanes, ZPixmap));
  if (!image) {
    std::fprintf(stderr, "x11_probe: cannot read the pixels of window %lu\n", w);
    return 1;
  }
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << attrs.width << " " << attrs.height << "\n255\n";
  for (int y = 0; y < attrs.height; ++y) {
    for (int x = 0; x < attrs.width; ++x) {
      const unsigned long p = XGetPixel(image.get(), x, y);
      const char rgb[3] = {static_cast<char>(channel(p, image->red_mask)),
                           static_cast<char>(channel(p, image->green_mask)),
                           static_cast<char>(channel(p, image->blue_mask))};
      out.write(rgb, 3);
    }
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write file\n", file.c_str());
    return 1;
  }
  return 0;
}

int close_window(Display* d, Window w) {
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(d, w, False, NoEventMask, &event) == 0) return 1;
  XSync(d, False);
  return 0;
}

// Windows come and go while the probe looks: an X error (such as a window destroyed mid-search)
// only fails that one request instead of ending the program.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

int usage() {
  std::fprintf(stderr, "usage: x11_probe find NAME | geometry ID | grab ID FILE | close ID\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const DisplayPtr display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "x11_probe: cannot open the display\n");
    return 1;
  }
  Display* d = display.get();
  XSetErrorHandler(ignore_x_error);

  if (command == "find" && argc == 3) {
    const auto w = durmalt::testing::find_x_window(d, DefaultRootWindow(d), argv[2]);
    if (!w) return 1;
    std::printf("%lu\n", *w);
    return 0;
  }
  const auto w = parse_window(argv[2]);
  if (!w) return usage();
  if (command == "geometry" && argc == 3) {
    XWindowAttributes attrs;
    if (XGetWindowAttributes(d, *w, &attrs) == 0) return 1;
    std::printf("%d %d\n", attrs.width, attrs.height);
    return 0;
  }
  if (command == "grab" && argc == 4) return grab(d, *w, argv[3]);
  if (command == "close" && argc == 3) return close_window(d, *w);
  return usage();
}
