// Sends X events to a window through the X server, as the server delivers a user's input: keys,
// buttons, motion, focus, the window manager's close request, and resizes.
#pragma once

#include <string>

// Xlib last in every includer: its macros (None, Bool, Status) clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace durmalt::testing {

/// Sends X events to one window through the X server, as the server delivers input.
class XEventSender {
 public:
  explicit XEventSender(::Window window) : display_(XOpenDisplay(nullptr)), window_(window) {}
  ~XEventSender() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  XEventSender(const XEventSender&) = delete;
  XEventSender& operator=(const XEventSender&) = delete;

  void key(bool press, KeySym symbol, unsigned state = 0, bool flush = true) {
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    fill_common(event.xkey);
    event.xkey.state = state;
    event.xkey.keycode = XKeysymToKeycode(display_, symbol);
    send(event, press ? KeyPressMask : KeyReleaseMask, flush);
  }
  void button(bool press, unsigned which, int x, int y, bool flush = true) {
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    fill_common(event.xbutton);
    event.xbutton.button = which;
    event.xbutton.x = x;
    event.xbutton.y = y;
    send(event, press ? ButtonPressMask : ButtonReleaseMask, flush);
  }
  void motion(int x, int y, bool flush = true) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    fill_common(event.xmotion);
    event.xmotion.x = x;
    event.xmotion.y = y;
    send(event, PointerMotionMask, flush);
  }
  void focus(bool in) {
    XEvent event{};
    event.xfocus.type = in ? FocusIn : FocusOut;
    event.xfocus.display = display_;
    event.xfocus.window = window_;
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    send(event, FocusChangeMask, true);
  }
  void close_request() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send(event, NoEventMask, true);
  }
  /// Asks the X server to resize the window (the server then tells the window's owner).
  void resize(unsigned w, unsigned h) {
    XResizeWindow(display_, window_, w, h);
    XSync(display_, False);
  }
  std::string title() {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display_, window_, &name) != 0 && name != nullptr) {
      result = name;
      XFree(name);
    }
    return result;
  }
  /// Whether the window manager is told the window has a fixed size.
  bool fixed_size() {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(display_, window_, &hints, &supplied) == 0) return false;
    return (hints.flags & PMinSize) && (hints.flags & PMaxSize) &&
           hints.min_width == hints.max_width && hints.min_height == hints.max_height;
  }
  void sync() { XSync(display_, False); }

 private:
  template <typename E>
  void fill_common(E& e) {
    e.display = display_;
    e.window = window_;
    e.root = DefaultRootWindow(display_);
    e.time = ++time_;  // distinct times: equal ones make a release look like a key repeat
    e.same_screen = True;
  }
  void send(XEvent& event, long mask, bool flush) {
    XSendEvent(display_, window_, False, mask, &event);
    if (flush) XSync(display_, False);
  }
  Display* display_;
  ::Window window_;
  Time time_ = 1000;
};

}  // namespace durmalt::testing
