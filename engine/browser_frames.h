// The frame loop of a program that runs in a web page. Defined in Emscripten builds only.
#pragma once

#include <functional>
#include <optional>

namespace durmalt {

/// One frame of a program: draws it and returns nothing while the program goes on, or the
/// program's exit status once it has ended (0 after its last frame, 1 after a reported error).
/// It must not throw: a program reports its own errors and returns 1.
using BrowserFrame = std::function<std::optional<int>()>;

/// Hands the program's frames to the browser and returns at once, before the first frame: a
/// page's script may not block, so main() returns after this call and the browser calls `frame`
/// from its animation callback, every third display refresh (50 ms on a 60 Hz display, the
/// frame length the programs pace themselves to on the desktop).
///
/// `frame` owns what the program needs between frames (its engine). Once it returns a status,
/// the frames stop, `frame` is destroyed (so the engine releases its window and SDL) and the
/// program exits with that status: the page's Module.onExit(status) is called.
///
/// A page runs one program: calling it again while frames run replaces nothing and is a
/// programming error (asserted).
void run_frames_in_browser(BrowserFrame frame);

}  // namespace durmalt
