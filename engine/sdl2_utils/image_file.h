// Decoding image files with SDL2_image behind the checks every image of the library passes: the
// sheets of sprite animations, the images of tile maps. Internal to the library.
#pragma once

#include <durmalt/config.h>

#include <string>

#include "sdl_ptr.h"

namespace durmalt {

/// The largest side, in pixels, of an image that a canvas without a limit of its own (the
/// software renderer, an image in memory) accepts: the limit common to accelerated renderers, so
/// that no image may cost more memory there. 16384 x 16384 RGBA pixels are 1 GiB.
inline constexpr int kLargestImageSide = 16384;

/// Decodes the image file at `path` (any format SDL2_image reads) into a surface of the
/// decoder's own format, at most `max_width` x `max_height` pixels. The file is read by
/// detail::read_file (a regular file of at most 256 MiB), and the size its header gives (PNG,
/// BMP, GIF, JPEG) is checked before it is decoded, so that a small file claiming a huge image
/// costs nothing. Throws LoadError naming `path` as one line: "the image is W x H pixels, larger
/// than the renderer's limit of ...", or "cannot load the image: <reason>" with the decoder's own
/// complaints folded in (nothing reaches stderr).
DURMALT_SDL2_API SurfacePtr decode_image_file(const std::string& path, int max_width,
                                              int max_height);

}  // namespace durmalt
