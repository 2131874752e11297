#include "character.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "../graphics_backend.h"

namespace durmalt {

namespace {

/// The direction code (as IsometricGeometry::get_direction) nearest to a movement of (dx, dy)
/// cells, which must not both be 0.
int direction_of(double dx, double dy) {
  // Octant 0 is +x, counting towards +y in steps of 45 degrees.
  const double angle = std::atan2(dy, dx);
  const int octant = static_cast<int>(std::lround(angle / (std::numbers::pi / 4))) & 7;
  static constexpr int kSteps[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                       {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  // The codes of get_direction, indexed [dx + 1][dy + 1].
  static constexpr int kCodes[3][3] = {{4, 3, 2}, {5, 1, 1}, {6, 7, 8}};
  return kCodes[kSteps[octant][0] + 1][kSteps[octant][1] + 1];
}

}  // namespace

void Character::set_animation(const std::string& action, int direction, SpriteAnimation animation) {
  animations_[{action, direction}] = std::move(animation);
  // Over every animation: one replaced may have reached further, which only makes it larger.
  reach_ = 0;
  for (const auto& [key, a] : animations_) {
    for (const SpriteFrame& f : a.frames) {
      // Mirrored, the anchor's column counts from the right edge: the same two distances.
      const ScreenPos anchor = a.anchor_in(f);
      reach_ = std::max({reach_, std::abs(static_cast<double>(anchor.x)),
                         std::abs(static_cast<double>(f.source.w) - anchor.x),
                         std::abs(static_cast<double>(anchor.y)),
                         std::abs(static_cast<double>(f.source.h) - anchor.y)});
    }
  }
}

const SpriteAnimation* Character::animation() const {
  auto it = animations_.find({action, direction});
  if (it == animations_.end()) it = animations_.find({action, 0});
  return it == animations_.end() ? nullptr : &it->second;
}

int Character::frame() const {
  const SpriteAnimation* shown = animation();
  // Before the first update after a change of action the new action's clock has not started.
  const double time = action == clock_action_ ? action_time_ms_ : 0;
  return shown != nullptr ? shown->frame_at(time) : 0;
}

void Character::walk(std::vector<CellPos> path) {
  path_ = std::move(path);
  next_ = 0;
}

void Character::stop() {
  path_.clear();
  next_ = 0;
}

std::vector<CellPos> Character::remaining_path() const {
  return {path_.begin() + static_cast<std::ptrdiff_t>(next_), path_.end()};
}

CellPos Character::cell() const {
  return CellPos{static_cast<int>(std::floor(position.x + 0.5)),
                 static_cast<int>(std::floor(position.y + 0.5))};
}

void Character::update(double dt_ms) {
  if (!(dt_ms > 0) || !std::isfinite(dt_ms)) return;
  if (action != clock_action_) {
    clock_action_ = action;
    action_time_ms_ = 0;
  }
  action_time_ms_ += dt_ms;

  if (!(speed > 0) || !std::isfinite(speed)) return;
  double left = speed * dt_ms / 1000;
  while (left > 0 && walking()) {
    const CellPos goal = path_[next_];
    const double dx = goal.x - position.x;
    const double dy = goal.y - position.y;
    const double distance = std::hypot(dx, dy);
    if (distance > 0) direction = direction_of(dx, dy);
    if (distance <= left) {
      position = CellPosF{static_cast<double>(goal.x), static_cast<double>(goal.y)};
      left -= distance;
      ++next_;
    } else {
      position.x += dx * left / distance;
      position.y += dy * left / distance;
      left = 0;
    }
  }
  if (!walking()) stop();
}

void Character::draw(ImageCanvas& canvas, double foot_x, double foot_y, double view_scale) const {
  const SpriteAnimation* shown = animation();
  if (shown == nullptr || shown->frames.empty()) return;
  const SpriteFrame& shown_frame = shown->frames[static_cast<std::size_t>(frame())];
  const Rect& source = shown_frame.source;
  const double s = scale * view_scale;
  if (source.w <= 0 || source.h <= 0 || !(s > 0) || !std::isfinite(s)) return;
  // Mirrored, the anchor's column is counted from the frame's right edge.
  const ScreenPos anchor = shown->anchor_in(shown_frame);
  const double anchor_x = flip ? source.w - anchor.x : anchor.x;
  const RectF dest{foot_x - anchor_x * s, foot_y - anchor.y * s, source.w * s, source.h * s};
  const double opacity = this->opacity();
  if (opacity <= 0) return;
  if (tint == Color{255, 255, 255, 255}) {
    canvas.draw_image_rect(shown->image, source, dest, ImageFlip{flip, false, false}, opacity);
  } else {
    canvas.draw_tinted_image_rect(shown->image, source, dest, ImageFlip{flip, false, false},
                                  opacity, tint);
  }
}

void Character::draw(GraphicsBackend& backend) const {
  // The box of cell (x, y) has its top-left corner at iso_transform(x, y) and its diamond's
  // centre half a cell size right of and below it; in between cells, the same in proportion.
  const double size = backend.cell_size;
  const double foot_x = backend.view_offset_x + (position.x - position.y) * size / 2 + size / 2;
  const double foot_y = backend.view_offset_y + (position.x + position.y) * size / 4 + size / 2;
  draw(static_cast<ImageCanvas&>(backend), foot_x, foot_y, 1);
}

}  // namespace durmalt
