#include "character.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <tuple>
#include <utility>

#include "../errors.h"
#include "../frame_list.h"
#include "../graphics_backend.h"
#include "../read_file.h"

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

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

/// The direction a frame list's file name gives: the N of a name ending in "_dir<N>.json",
/// 1..8; 0 for any other name.
int direction_of_list(const std::filesystem::path& file) {
  if (file.extension() != ".json") return 0;
  const std::string stem = file.stem().string();
  if (stem.size() < 5 || stem.compare(stem.size() - 5, 4, "_dir") != 0) return 0;
  const char digit = stem.back();
  return digit >= '1' && digit <= '8' ? digit - '0' : 0;
}

/// The sub-folders of `folder` by lower-cased name, or LoadError naming `folder`.
std::map<std::string, std::filesystem::path> sub_folders(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    throw LoadError(folder.string(), "no such folder");
  }
  std::map<std::string, std::filesystem::path> out;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind)) out.emplace(lower_case(it->path().filename().string()), it->path());
  }
  if (error) throw LoadError(folder.string(), "cannot be listed: " + error.message());
  return out;
}

/// The frame lists of an action's folder by direction (index 1..8; empty where missing), or
/// LoadError naming the folder for two lists of one direction.
std::array<std::filesystem::path, 9> frame_lists(const std::filesystem::path& folder) {
  std::array<std::filesystem::path, 9> lists;
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    files.push_back(it->path());
  }
  if (error) throw LoadError(folder.string(), "cannot be listed: " + error.message());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const int direction = direction_of_list(file);
    if (direction == 0) continue;
    std::filesystem::path& slot = lists[static_cast<std::size_t>(direction)];
    if (!slot.empty()) {
      throw LoadError(folder.string(),
                      "two frame lists for direction " + std::to_string(direction) + ": " +
                          slot.filename().string() + " and " + file.filename().string());
    }
    slot = file;
  }
  return lists;
}

}  // namespace

void Character::load_animations(ImageCanvas& canvas, const std::string& folder,
                                const std::vector<std::string>& required,
                                std::optional<ScreenPos> default_foot) {
  const std::map<std::string, std::filesystem::path> actions = sub_folders(folder);
  // Everything missing, in one message.
  std::vector<std::string> missing;
  for (const std::string& action : required) {
    if (actions.count(lower_case(action)) == 0) missing.push_back('"' + action + "\" (no folder)");
  }
  std::vector<std::pair<std::string, std::array<std::filesystem::path, 9>>> found;
  for (const auto& [action, path] : actions) {
    const std::array<std::filesystem::path, 9> lists = frame_lists(path);
    std::string directions;
    for (int d = 1; d <= 8; ++d) {
      if (!lists[static_cast<std::size_t>(d)].empty()) continue;
      directions += (directions.empty() ? "" : ", ") + std::to_string(d);
    }
    if (!directions.empty()) {
      std::string entry = '"' + action;
      entry += "\" facing ";
      entry += directions;
      missing.push_back(std::move(entry));
    }
    found.emplace_back(action, lists);
  }
  if (!missing.empty()) {
    std::string text;
    for (const std::string& m : missing) text += (text.empty() ? "" : "; ") + m;
    throw LoadError(folder, "missing animations: " + text +
                                " (an action is a folder holding <name>_dir<1..8>.json)");
  }

  // Everything is loaded before anything is set, so that an error changes nothing.
  std::vector<std::tuple<std::string, int, SpriteAnimation>> loaded;
  for (const auto& [action, lists] : found) {
    for (int d = 1; d <= 8; ++d) {
      const std::string list = lists[static_cast<std::size_t>(d)].string();
      const std::string text = detail::read_text_file(list);
      std::vector<SpriteFrame> frames = parse_sprite_frames(text, list);
      std::optional<ScreenPos> foot;
      detail::read_frame_list(text, list, false, &foot);
      const char* whose = foot           ? "\"foot\""
                          : default_foot ? "the foot point"
                                         : "the default foot point";
      const Rect& first = frames.front().source;
      const ScreenPos at =
          foot.value_or(default_foot.value_or(ScreenPos{first.w / 2, first.h - 1}));
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const Rect& f = frames[i].source;
        if (f.w <= 0 || f.h <= 0) continue;  // shows nothing
        if (at.x < 0 || at.y < 0 || at.x >= f.w || at.y >= f.h) {
          throw LoadError(list, std::string(whose) + " (" + std::to_string(at.x) + ", " +
                                    std::to_string(at.y) + ") lies outside frames[" +
                                    std::to_string(i) + "] (" + std::to_string(f.w) + " x " +
                                    std::to_string(f.h) + ")");
        }
      }
      std::filesystem::path image = list;
      image.replace_extension(".png");
      // The list as read above: each file is read once.
      loaded.emplace_back(action, d,
                          load_sprite_animation(canvas, std::move(frames), image.string(), at));
    }
  }
  for (auto& [action, direction, animation] : loaded) {
    set_animation(action, direction, std::move(animation));
  }
}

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
  // Where the new path may start: between two cells, the one it walks to and the one it comes
  // from; on the centre of the cell it left last (waiting, say), that cell; else the cell it
  // stands on.
  std::vector<CellPos> starts;
  if (walking() && !(position == centre_of(from_))) {
    starts = {path_[next_], from_};
  } else {
    starts = {walking() ? from_ : cell()};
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
  // Between two cells it stays between them: the one it heads for now and the other.
  const CellPos first = best->path.front();
  if (starts.size() == 2) {
    from_ = first == path_[next_] ? from_ : path_[next_];
  } else {
    from_ = first;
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
