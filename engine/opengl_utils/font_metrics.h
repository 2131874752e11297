// Vertical metrics of a TrueType font, computed the way SDL2_ttf computes them, so that the
// OpenGL backend's text boxes have the SDL2 backend's height and baseline.
#pragma once

#include <durmalt/config.h>

#include <string>

namespace durmalt::gl {

/// The vertical metrics of a font at one pixel size, as SDL2_ttf computes them.
struct DURMALT_OPENGL_API FontMetrics {
  int ascent = 0;  ///< pixels from the top of a line to the baseline (rounded up)
  int height = 0;  ///< pixels of one line: ascender minus descender (rounded up)
};

/// Reads the font's units per em ("head") and its ascender and descender ("hhea") from the
/// TrueType/OpenType file at `path` and scales them to `pixel_size`. Throws LoadError(path, ...)
/// when the file cannot be read or lacks those tables.
DURMALT_OPENGL_API FontMetrics read_font_metrics(const std::string& path, int pixel_size);

}  // namespace durmalt::gl
