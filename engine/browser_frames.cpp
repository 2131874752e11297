#include "browser_frames.h"

// Only a web build has a browser to hand the frames to; elsewhere this file is empty.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <cassert>
#include <utility>

namespace durmalt {

namespace {

// The running program's frame: the browser's callback takes no state of ours, and a page runs
// one program.
BrowserFrame& current_frame() {
  static BrowserFrame frame;
  return frame;
}

void on_animation_frame() {
  const std::optional<int> status = current_frame()();
  if (!status) return;
  emscripten_cancel_main_loop();
  current_frame() = nullptr;
  emscripten_force_exit(*status);
}

}  // namespace

void run_frames_in_browser(BrowserFrame frame) {
  assert(!current_frame() && "a page runs one program's frames");
  current_frame() = std::move(frame);
  emscripten_set_main_loop(on_animation_frame, 0, false);
  emscripten_set_main_loop_timing(EM_TIMING_RAF, 3);
}

}  // namespace durmalt

#endif  // __EMSCRIPTEN__
