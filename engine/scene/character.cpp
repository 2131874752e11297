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

/// The cost find_path counts for walking `path` over `grid`.
double path_cost(const PathGrid& grid, const std::vector<CellPos>& path) {
  double total = 0;
  for (std::size_t i = 1; i < path.size(); ++i) {
    const bool diagonal = path[i].x != path[i - 1].x && path[i].y != path[i - 1].y;
    total += grid.cost(path[i]) * (diagonal ? std::numbers::sqrt2 : 1.0);
  }
  return total;
}

CellPosF centre_of(CellPos cell) {
  return CellPosF{static_cast<double>(cell.x), static_cast<double>(cell.y)};
}

bool contains(std::span<const CellPos> cells, CellPos cell) {
  return std::find(cells.begin(), cells.end(), cell) != cells.end();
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

std::optional<CellPos> Character::walk_to(CellPos target, const PathGrid& grid,
                                          std::span<const CellPos> occupied) {
  // Where the new path may start: the cell it walks to and the one it comes from (walking), or
  // the cell it stands on.
  std::vector<CellPos> starts;
  if (walking()) {
    starts = {path_[next_], from_};
  } else {
    starts = {cell()};
  }
  // Others' cells as walls, but never the cells it stands between.
  std::optional<PathGrid> with_others;
  if (!occupied.empty()) {
    with_others = grid;
    for (const CellPos c : occupied) {
      if (!contains(starts, c)) with_others->set_wall(c);
    }
  }
  const PathGrid& plan = with_others ? *with_others : grid;
  std::erase_if(starts, [&](CellPos s) { return !plan.contains(s); });
  // A cell it is between that has become a wall is not walked into, unless it stands on it.
  if (std::any_of(starts.begin(), starts.end(), [&](CellPos s) { return !plan.is_wall(s); })) {
    std::erase_if(starts, [&](CellPos s) { return plan.is_wall(s); });
  }
  if (starts.empty()) {
    stop();
    return std::nullopt;
  }

  struct Plan {
    std::vector<CellPos> path;
    double distance2 = 0;  ///< of its end from the target
    double cost = 0;       ///< from where the character stands
  };
  std::optional<Plan> best;
  for (const CellPos start : starts) {
    const std::optional<CellPos> end = nearest_reachable(plan, start, target);
    if (!end) continue;
    std::optional<std::vector<CellPos>> path = find_path(plan, start, *end);
    if (!path) continue;
    const double dx = static_cast<double>(target.x) - end->x;
    const double dy = static_cast<double>(target.y) - end->y;
    const double lead = std::hypot(position.x - start.x, position.y - start.y) *
                        (plan.is_wall(start) ? 1.0 : plan.cost(start));
    const double cost = lead + path_cost(plan, *path);
    Plan p{std::move(*path), dx * dx + dy * dy, cost};
    // Ties keep the first: the cell ahead.
    if (!best || p.distance2 < best->distance2 ||
        (p.distance2 == best->distance2 && p.cost < best->cost)) {
      best = std::move(p);
    }
  }
  if (!best) {
    stop();
    return std::nullopt;
  }
  // It stays between the same two cells: the one it heads for now and the other.
  const CellPos first = best->path.front();
  if (walking()) {
    from_ = first == path_[next_] ? from_ : path_[next_];
  } else {
    from_ = cell();
  }
  const CellPos end = best->path.back();
  path_ = std::move(best->path);
  next_ = 0;
  waiting_ = false;
  sets_action_ = true;
  if (path_.size() == 1 && position == centre_of(end)) {
    stop();
  } else {
    action = kWalkAction;
  }
  return end;
}

void Character::walk(std::vector<CellPos> path) {
  path_ = std::move(path);
  next_ = 0;
  from_ = cell();
  sets_action_ = false;
  waiting_ = false;
}

void Character::stop() {
  path_.clear();
  next_ = 0;
  waiting_ = false;
  if (sets_action_) action = kIdleAction;
  sets_action_ = false;
}

std::vector<CellPos> Character::held_cells() const {
  if (!walking()) return {cell()};
  if (waiting_ || from_ == path_[next_]) return {from_};
  return {from_, path_[next_]};
}

std::vector<CellPos> Character::remaining_path() const {
  return {path_.begin() + static_cast<std::ptrdiff_t>(next_), path_.end()};
}

CellPos Character::cell() const {
  return CellPos{static_cast<int>(std::floor(position.x + 0.5)),
                 static_cast<int>(std::floor(position.y + 0.5))};
}

void Character::update(double dt_ms, std::span<const CellPos> occupied) {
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
    // About to step from a centre into a cell another holds: it waits.
    const bool blocked =
        !(goal == from_) && position == centre_of(from_) && contains(occupied, goal);
    if (blocked != waiting_) {
      waiting_ = blocked;
      if (sets_action_) action = blocked ? kIdleAction : kWalkAction;
    }
    if (blocked) break;
    if (distance <= left) {
      position = centre_of(goal);
      from_ = goal;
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
