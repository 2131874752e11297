// durmalt_render's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"

namespace durmalt_render {

/// A command line that cannot be used: what() is one line naming the problem.
using command_line::UsageError;

/// What the command line asks for.
struct RenderOptions {
  double scale = 1;  ///< --scale S: picture pixels per map pixel, > 0
  /// --size N: the scale that fits the map's own rectangle (picture_frame) into N x N pixels,
  /// never above 1, as Tiled's rasterizer has it; overrides --scale. A whole number > 0.
  std::optional<int> size;
  std::int64_t advance_ms = 0;              ///< --advance-animations MS: animation time, >= 0
  std::vector<std::string> hidden;          ///< --hide-layer NAME, repeatable
  std::vector<std::string> shown;           ///< --show-layer NAME, repeatable: only these layers
  bool ignore_visibility = false;           ///< --ignore-visibility
  bool opengl = false;                      ///< --opengl: draw with the OpenGL backend
  std::optional<std::pair<int, int>> pick;  ///< --pick X,Y: the picture's pixel to tell
  bool watch = false;    ///< --watch: draw the picture again each time the map's files change
  std::string map;       ///< MAP
  std::string image;     ///< IMAGE
  bool help = false;     ///< --help: print help_text() and draw nothing
  bool version = false;  ///< --version: print the version, draw nothing
};

/// Reads the arguments (without the program name). "--help" or "--version" ends the reading:
/// what came before it must be usable, what follows is not looked at, and no files are needed.
/// Throws UsageError for an unknown option, an
/// option without its value, a scale that is not a positive finite number, a size that is not a
/// whole number > 0, a time that is not a
/// whole number of milliseconds >= 0, a pixel that is not two whole numbers >= 0 with a comma
/// between them, or other than exactly two file names.
RenderOptions parse_render_options(const std::vector<std::string>& args);

/// "usage: durmalt_render [--scale S] ... MAP IMAGE".
std::string usage_line();

/// What --help prints: usage_line(), what the program does, then every option on a line of its
/// own, each line ending in a newline.
std::string help_text();

}  // namespace durmalt_render
