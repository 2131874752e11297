// Marks on the cells of a map drawn through a view at any zoom: the outline of the cell under
// the pointer, a highlighted cell.
#pragma once

#include <durmalt/config.h>

#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "../projection.h"
#include "../types.h"

namespace durmalt {

/// How a cell mark looks. A colour of alpha 0 leaves its part out.
struct DURMALT_SCENE_API CellMarkStyle {
  /// The outline along the inside of the cell's diamond.
  Color outline{255, 255, 255, 255};
  /// How thick the outline is, in viewport pixels whatever the zoom (values below 1 count as 1).
  double outline_width = 1;
  /// The colour laid over the rest of the diamond (a highlight): its alpha is its opacity.
  Color fill{255, 255, 255, 0};
};

/// Draws marks on cells: an outline along the inside of a cell's diamond and a translucent
/// fill, as the view shows the cell, at any zoom and scroll. A pixel is marked when its centre
/// lies on the cell (Projection::cell_at_pixel, the rule picking and the ground follow), so a
/// mark covers exactly the pixels of its cell; the outline is the part of them less than
/// `outline_width` pixels from the diamond's edge, so it keeps its width when the view zooms.
/// Only the pixels on the canvas are worked out and drawn, however large the cell is shown.
///
///     durmalt::CellMarker marker(window);  // once
///     const CellPos hover = scene.pick(pointer, {PickFilter::Only::Ground}).cell;
///     marker.draw(map.projection().viewed(camera.view().placement()), hover, {});
///
/// Drawing goes through ImageCanvas::image_from_pixels and draw_image_rect, so every canvas of
/// the library draws the same pixels; one that cannot make images draws nothing. The canvas
/// must outlive the marker.
class DURMALT_SCENE_API CellMarker final {
 public:
  /// A marker drawing onto `canvas`.
  explicit CellMarker(ImageCanvas& canvas) : canvas_(canvas) {}

  /// Draws the mark of `cell` as `projection` (a map's projection viewed as the map is drawn)
  /// places it, over what the canvas holds. Nothing when the cell is wholly off the canvas or
  /// both colours are clear.
  void draw(const Projection& projection, CellPos cell, const CellMarkStyle& style = {});

 private:
  ImageCanvas& canvas_;
  ImageId image_ = -1;  ///< the mark's picture, made again for each draw
  PixelBuffer pixels_;
};

}  // namespace durmalt
