// A camera over a Tiled map: which part of the map a window shows, and how large.
#pragma once

#include <durmalt/config.h>

#include <cstdint>

#include "../tiled/tiled_map.h"
#include "../types.h"
#include "map_renderer.h"

namespace durmalt::tiled {

/// What part of a map a viewport (a window, or a part of one) shows: scroll, zoom, following a
/// moving point, and staying within the map. Platform-free: it only computes the MapView that a
/// MapRenderer draws and converts between viewport pixels and the map's screen space (see
/// TiledMap).
///
/// State: the map point at the viewport's centre and the zoom (viewport pixels per map pixel,
/// 0.25 to 4). After every change the centre is held within the bounds: along an axis where the
/// viewport shows less than the bounds, the view never reaches past them; along an axis where it
/// shows more (a map smaller than the window), the map is centred.
///
/// Pixels: view() moves the picture of the whole bounds at the zoom by whole pixels only (the
/// bounds' top-left corner as the origin, MapView::origin_pixel giving the move), so that a
/// view is exactly a cut of that picture (what `tmxrasterizer --no-smoothing --scale zoom`
/// draws of a map without sorted layers, its bounds being map_bounds): tiles keep their shape,
/// with no seam between them, while the camera moves. The centre kept here is not rounded, so
/// that many small scrolls add up; the view is the nearest whole-pixel one, which keeps a point
/// within half a pixel of where the unrounded centre puts it.
///
///     durmalt::tiled::Camera camera(durmalt::tiled::map_bounds(map), 800, 600);
///     camera.zoom_about(camera.zoom() * 1.25, pointer);  // wheel turned up
///     camera.follow(knight_screen_point, frame_ms);      // every frame
///     renderer.draw(camera.view(clock_ms));
class DURMALT_SCENE_API Camera {
 public:
  static constexpr double kMinZoom = 0.25;  ///< the smallest zoom: a quarter size
  static constexpr double kMaxZoom = 4;     ///< the largest zoom: four times the size

  /// A camera over a bounds of 0 x 0 at (0, 0) with a viewport of 1 x 1 pixel, zoom 1.
  Camera() = default;
  /// A camera over `bounds` (usually map_bounds(map)) with a viewport of width x height pixels
  /// (sizes below 1 count as 1), zoom 1, centred on the bounds.
  Camera(const MapBounds& bounds, int width, int height);

  /// Sets the rectangle the view stays within (its sides swapped into order if needed) and
  /// holds the centre within it.
  void set_bounds(const MapBounds& bounds);
  /// The rectangle the view stays within.
  const MapBounds& bounds() const { return bounds_; }
  /// Sets the viewport's size in pixels (sizes below 1 count as 1), keeping the centre's map
  /// point where the bounds allow: call it when the window is resized.
  void set_viewport(int width, int height);
  /// The viewport's width in pixels, >= 1.
  int viewport_width() const { return width_; }
  /// The viewport's height in pixels, >= 1.
  int viewport_height() const { return height_; }

  /// Viewport pixels per map pixel, kMinZoom to kMaxZoom.
  double zoom() const { return zoom_; }
  /// The map point at the viewport's centre (screen space of the map, map pixels).
  PointF center() const { return center_; }

  /// Sets the zoom (clamped to kMinZoom .. kMaxZoom), keeping the map point at the viewport's
  /// centre. A zoom that is not a positive number changes nothing.
  void set_zoom(double zoom);
  /// Sets the zoom (clamped as set_zoom), keeping the map point under the centre of the viewport
  /// pixel `pointer` under it: what the mouse wheel does. Where the bounds do not let it stay
  /// there (zooming out near the map's edge), the view is held within them instead.
  void zoom_about(double zoom, ScreenPos pointer);
  /// Moves the view by (dx, dy) viewport pixels: positive dx shows more of the map's right side.
  void scroll(double dx, double dy);
  /// Puts `point` (a map point) at the viewport's centre, or as near as the bounds allow.
  void center_on(PointF point);

  /// How long following takes to close most of the distance, milliseconds: follow() moves the
  /// centre by the fraction 1 - e^(-dt / follow_time_ms) of the way to the point, which brings
  /// it within 5% in three times this, the same whatever the frame rate. 0 or less: follow()
  /// centres on the point at once.
  double follow_time_ms = 150;
  /// Lets `dt_ms` milliseconds of following `point` (a character's foot point, say) pass: the
  /// centre moves towards it as follow_time_ms says, then is held within the bounds. A dt_ms that
  /// is not a positive number changes nothing, unless follow_time_ms is 0 or less.
  void follow(PointF point, double dt_ms);

  /// Smooth zoom: a MapScene draws the view at any zoom but 1 as it draws it at zoom 1, into a
  /// target image of the canvas, and puts that picture on the canvas scaled with linear
  /// (bilinear) filtering, characters moving by fractions of a pixel in it; off (the default),
  /// every tile and character is drawn at the zoom with nearest-pixel sampling, the exact
  /// picture. Filtering one picture of the whole view leaves no seam between tiles and takes no
  /// colour from a tile's neighbours in its tileset's image. It costs a target image of the
  /// window's size over the zoom (16 times the window's pixels at the smallest zoom) and one
  /// scaled copy a frame; where the canvas cannot make that target, the view is drawn sharp.
  /// Picking answers for the same things as without it, by nearest pixels.
  bool smooth_zoom = false;

  /// The view to draw, at time `time_ms`: the bounds' top-left corner as the origin, placed by
  /// a whole origin_pixel (see the class on whole pixels), the zoom as the scale, smooth_zoom.
  MapView view(std::int64_t time_ms = 0) const;
  /// The pixel of the picture of the whole bounds at this zoom (its top-left pixel (0, 0)) that
  /// the viewport's top-left pixel shows; negative where the map is centred in a larger viewport.
  ScreenPos first_pixel() const;
  /// The map point under the centre of the viewport pixel `pixel`, as view() draws it.
  PointF to_map(ScreenPos pixel) const;
  /// Where the map point `point` is, in viewport pixels (fractional), as view() draws it.
  PointF to_viewport(PointF point) const;

 private:
  /// Holds center_ within the bounds at the current zoom.
  void hold();
  /// The view's top-left map point, unrounded.
  PointF raw_origin() const;

  MapBounds bounds_;
  int width_ = 1;
  int height_ = 1;
  double zoom_ = 1;
  PointF center_;
};

}  // namespace durmalt::tiled
