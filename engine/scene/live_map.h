// What a game needs to show a map that is being edited while it runs: images that follow their
// files, and characters kept on a map whose size changed. The files themselves are watched by
// tiled::MapWatcher (tiled/map_watcher.h).
#pragma once

#include <durmalt/config.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../forwarding_canvas.h"
#include "../image_canvas.h"
#include "../pixel_buffer.h"
#include "../tiled/map_watcher.h"
#include "../tiled/tiled_map.h"
#include "../types.h"

namespace durmalt::tiled {

/// An ImageCanvas in front of another (a game's backend) that loads image files as they are on
/// disk now: a file loaded again after it changed is decoded again, into a handle of its own,
/// while an unchanged file keeps its handle (and is not read again). Everything else is passed
/// to the canvas behind it. Build a MapScene or MapRenderer on it, and build a new one when the
/// map is read again (see MapWatcher): the new one shows the images as they are now.
///
/// All or nothing: a new picture is built while the old one is still shown, and may fail half
/// way (an image saved half-written). The handles the old picture uses are never changed until
/// the caller says which picture it keeps: keep() after it adopted the new one, discard() when
/// it stays with the old one. Each image file then has at most three images in the canvas
/// behind (its first load, the one shown, the one being built), however often it is edited.
///
///     durmalt::tiled::ReloadingCanvas images(backend, decode);
///     auto scene = std::make_unique<durmalt::tiled::MapScene>(map, images, options);
///     // when the watcher brings a new map:
///     try {
///       auto next = std::make_unique<durmalt::tiled::MapScene>(new_map, images, options);
///       scene = std::move(next);  // (the map too)
///       images.keep();
///     } catch (const durmalt::LoadError& e) {
///       images.discard();         // the old scene shows what it showed
///     }
///
/// The first load of a file goes to the canvas behind (load_image_file); a changed file is
/// decoded by `decode` and made an image with image_from_pixels, so the canvas behind must make
/// images from memory (every canvas of this library does). Images made this way are read back
/// (read_image) from the pixels decoded, which this canvas keeps.
class DURMALT_SCENE_API ReloadingCanvas final : public ForwardingCanvas {
 public:
  /// Decodes an image file into pixels, the "trans" colour made transparent, as the canvas's own
  /// load_image_file would. Throws LoadError naming the file when it cannot.
  using Decoder = std::function<PixelBuffer(const std::string& path, std::optional<Color> trans)>;

  /// A canvas in front of `canvas`, which must outlive it.
  ReloadingCanvas(ImageCanvas& canvas, Decoder decode);

  /// The image of `path` with `trans` as the file is now: the same handle as the last load while
  /// the file has not changed (its size, times and identity the same), else a handle of the newly
  /// decoded pixels. Throws LoadError naming the file when it cannot be decoded (or the image
  /// made); the handles loaded before are unchanged then.
  ImageId load_image_file(const std::string& path, std::optional<Color> trans) override;
  /// The picture built from the loads since the last keep() or discard() is the one shown from
  /// now on: the images only the picture before used are reused by later loads.
  void keep();
  /// The picture built from the loads since the last keep() or discard() is dropped: its new
  /// images are reused by later loads, and a file loaded again is compared with the images the
  /// kept picture shows.
  void discard();

  /// How many files were decoded again since this canvas was made (for tests and measuring).
  int reloads() const { return reloads_; }

  bool read_image(ImageId image, PixelBuffer& out) const override;
  ImageId image_from_pixels(const PixelBuffer& pixels, ImageId reuse) override;

 private:
  /// One image handle and the version of the file it holds.
  struct Version {
    ImageId image = -1;
    FileStamp stamp;
  };
  /// One file (with its "trans" key): the image the kept picture shows, and the newest.
  struct File {
    Version kept;
    Version newest;
  };
  /// Marks a made image free for reuse, dropping its pixels.
  void release(ImageId image);

  Decoder decode_;
  std::map<std::pair<std::string, std::optional<std::uint32_t>>, File> files_;
  std::map<ImageId, PixelBuffer> made_;  ///< images made from decoded files, with their pixels
  std::vector<ImageId> free_;            ///< made images no picture uses
  int reloads_ = 0;
};

/// Where a character standing at `position` stands on `map` after the map was read again: where
/// it stood, when its cell is a cell of the map (any cell of an infinite map); else the centre
/// of the map's cell nearest to it. On a staggered map, the map's cell nearest in the layer's
/// columns and rows (the diamonds' numbers change with the map's width: a game that lets a
/// staggered map's width change converts its characters' cells through the old map's
/// Projection::layer_cell and the new one's cell_from_layer).
DURMALT_SCENE_API CellPosF position_kept_on(const TiledMap& map, CellPosF position);

}  // namespace durmalt::tiled
