// ReloadingCanvas and position_kept_on.
#include "scene/live_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "errors.h"

namespace durmalt::tiled {

namespace {

std::optional<std::uint32_t> trans_key(std::optional<Color> trans) {
  if (!trans) return std::nullopt;
  return (std::uint32_t{trans->r} << 16) | (std::uint32_t{trans->g} << 8) | trans->b;
}

}  // namespace

ReloadingCanvas::ReloadingCanvas(ImageCanvas& canvas, Decoder decode)
    : ForwardingCanvas(canvas), decode_(std::move(decode)) {}

ImageId ReloadingCanvas::load_image_file(const std::string& path, std::optional<Color> trans) {
  const auto key = std::make_pair(path, trans_key(trans));
  // Taken before reading: a write during the read shows as a change at the next load.
  const FileStamp stamp = file_stamp(path);
  const auto it = files_.find(key);
  if (it == files_.end()) {
    const ImageId image = behind().load_image_file(path, trans);
    files_.emplace(key, File{{image, stamp}, {image, stamp}});
    return image;
  }
  File& file = it->second;
  if (stamp == file.newest.stamp) return file.newest.image;
  if (stamp == file.kept.stamp) {
    // Changed back to what the kept picture shows (a failed save undone).
    if (file.newest.image != file.kept.image) release(file.newest.image);
    file.newest = file.kept;
    return file.kept.image;
  }
  PixelBuffer pixels = decode_(path, trans);
  // The newest image, when no kept picture uses it, takes the new pixels; else a free one.
  ImageId reuse = -1;
  if (file.newest.image != file.kept.image && made_.count(file.newest.image) > 0) {
    reuse = file.newest.image;
  } else if (!free_.empty()) {
    reuse = free_.back();
  }
  const ImageId image = behind().image_from_pixels(pixels, reuse);
  if (image < 0) throw LoadError(path, "cannot make the image again");
  if (image == reuse && !free_.empty() && free_.back() == reuse) free_.pop_back();
  made_[image] = std::move(pixels);
  file.newest = {image, stamp};
  ++reloads_;
  return image;
}

void ReloadingCanvas::release(ImageId image) {
  const auto it = made_.find(image);
  if (it == made_.end()) return;  // a first load: the canvas behind keeps it for its lifetime
  made_.erase(it);
  free_.push_back(image);
}

void ReloadingCanvas::keep() {
  for (auto& [key, file] : files_) {
    if (file.newest.image == file.kept.image) continue;
    release(file.kept.image);
    file.kept = file.newest;
  }
}

void ReloadingCanvas::discard() {
  for (auto& [key, file] : files_) {
    if (file.newest.image == file.kept.image) continue;
    release(file.newest.image);
    file.newest = file.kept;
  }
}

bool ReloadingCanvas::read_image(ImageId image, PixelBuffer& out) const {
  if (const auto it = made_.find(image); it != made_.end()) {
    out = it->second;
    return true;
  }
  return behind().read_image(image, out);
}

ImageId ReloadingCanvas::image_from_pixels(const PixelBuffer& pixels, ImageId reuse) {
  // The images made from files are this canvas's own: another's reuse must not overwrite them.
  if (made_.count(reuse) > 0 || std::find(free_.begin(), free_.end(), reuse) != free_.end()) {
    reuse = -1;
  }
  return behind().image_from_pixels(pixels, reuse);
}

CellPosF position_kept_on(const TiledMap& map, CellPosF position) {
  if (map.infinite) return position;
  if (map.orientation == Orientation::Staggered) {
    // The position counts diamonds; whether its cell is the map's is a question of its layer
    // cell, and the nearest one is found there.
    const Projection p = map.projection();
    const CellPos cell{floor_to_int(position.x + 0.5), floor_to_int(position.y + 0.5)};
    const CellPos layer = p.layer_cell(cell);
    if (layer.x >= 0 && layer.x < map.width && layer.y >= 0 && layer.y < map.height) {
      return position;
    }
    const CellPos kept = p.cell_from_layer(
        {std::clamp(layer.x, 0, map.width - 1), std::clamp(layer.y, 0, map.height - 1)});
    return {static_cast<double>(kept.x), static_cast<double>(kept.y)};
  }
  const auto on_map = [](double v, int size) {
    const double cell = std::floor(v + 0.5);  // as Character::cell rounds
    return cell >= 0 && cell < size;
  };
  if (on_map(position.x, map.width) && on_map(position.y, map.height)) return position;
  const auto nearest = [](double v, int size) {
    const double cell = std::floor(v + 0.5);
    return std::clamp(std::isnan(cell) ? 0.0 : cell, 0.0, static_cast<double>(size - 1));
  };
  return {nearest(position.x, map.width), nearest(position.y, map.height)};
}

}  // namespace durmalt::tiled
