// A character of a game: an animated sprite that stands between cells and walks paths.
#pragma once

#include <durmalt/config.h>

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../image_canvas.h"
#include "../types.h"
#include "path_grid.h"
#include "sprite_animation.h"

namespace durmalt {

class GraphicsBackend;

/// A moving figure of a game, platform-free: where it stands, which way it faces, how it looks
/// and where it is walking to. Time passes only through update(dt_ms), so a character walks and
/// animates at the same speed whatever the frame rate.
///
/// Looks: a SpriteAnimation per action ("idle", "walk", ... as the game names them) and
/// direction; flip, scale, tint and alpha are data that drawing reads. Direction codes are those
/// of IsometricGeometry::get_direction (1 down-left, turning clockwise on screen to 8 down), so
/// sheets made for Entity serve here too.
///
/// Unlike Entity, a character is not tied to an engine or a backend and holds no references:
/// it can be copied, kept in containers and tested without a window.
class DURMALT_SCENE_API Character final {
 public:
  /// A character standing on the centre of cell (0, 0), facing direction 1, action "idle".
  Character() = default;
  /// A character standing at `position`, facing direction 1, action "idle".
  explicit Character(CellPosF position) : position(position) {}

  // ---- state; every field may be changed between updates ----

  CellPosF position;  ///< where its foot point stands; whole numbers are cell centres
  int direction = 1;  ///< facing, 1..8 (see the class); walking sets it
  /// Picks the animation with direction; the game sets it, or walk_to does (see there).
  std::string action = "idle";
  double speed = 2;   ///< walking speed, cells per second (straight line between centres)
  bool flip = false;  ///< drawn mirrored left to right (about its foot point)
  double scale = 1;   ///< drawn size per pixel of its frames, > 0
  /// A colour that the picture is multiplied with (a colour modulation, see
  /// ImageCanvas::draw_tinted_image_rect); its alpha multiplies `alpha`. White leaves the
  /// picture as it is.
  Color tint{255, 255, 255, 255};
  double alpha = 1;  ///< opacity of the whole picture, 0..1 (see opacity())

  // ---- looks ----

  /// Loads a whole set of animations from `folder`, one sub-folder per action and one frame list
  /// per direction in each, and sets them (set_animation), replacing those of the same action
  /// and direction:
  ///
  ///     folder/Idle/knight_idle_dir1.json  ...  folder/Idle/knight_idle_dir8.json
  ///     folder/Walk/knight_walk_dir1.json  ...  (each with its image beside it: the same name
  ///                                              ending in .png instead of .json)
  ///
  /// A sub-folder's name lower-cased is the action ("Idle" is "idle"); a frame list's name ends
  /// in `_dir<N>.json` for its direction N, 1 to 8 (see the class). Every sub-folder is loaded,
  /// and each must hold all eight directions; the actions of `required` must be there.
  ///
  /// The foot point (SpriteAnimation::anchor) is the frame list's own when it has one, the
  /// member "foot": {"x": 66, "y": 78} beside "frames": the pixel of every frame, counted from
  /// its top-left corner, that stands on the character's position. Without it, `default_foot`
  /// when given, else the middle of the first frame's bottom row (width / 2, height - 1). The
  /// foot point must lie inside every frame of the list.
  ///
  /// Throws LoadError, and changes nothing, naming:
  ///  - `folder` when it is missing or cannot be listed, or when actions or directions are
  ///    missing: one line naming every one ("walk" (no folder), "idle" facing 3, 7);
  ///  - an action's folder holding two frame lists for one direction;
  ///  - a frame list that cannot be read or used (parse_sprite_frames, and a "foot" that is
  ///    not an object of two 32-bit integers), or whose foot point lies outside one of its
  ///    frames;
  ///  - an image that cannot be loaded (the canvas's error).
  void load_animations(ImageCanvas& canvas, const std::string& folder,
                       const std::vector<std::string>& required = {"idle", "walk"},
                       std::optional<ScreenPos> default_foot = std::nullopt);

  /// Sets the animation shown for `action` facing `direction` (1..8), replacing one set before;
  /// direction 0 sets the animation for the directions that have none of their own.
  void set_animation(const std::string& action, int direction, SpriteAnimation animation);
  /// The animation shown now: the one set for (action, direction), else for (action, 0); null
  /// when neither is set.
  const SpriteAnimation* animation() const;
  /// How far any frame of any of its animations reaches from the foot point, in frame pixels
  /// (before `scale`), along either axis: what a scene needs to know that a character far
  /// outside the view cannot show, without looking up its animation. 0 without animations.
  double reach() const { return reach_; }
  /// The opacity it is drawn and picked at: `alpha` clamped to 0..1, 0 for NaN. Every drawing
  /// and picking of a character reads it here, so that an alpha outside 0..1 is seen the same
  /// way by all of them.
  double opacity() const { return alpha > 0 ? (alpha < 1 ? alpha : 1.0) : 0.0; }
  /// The index of the frame of animation() shown now; 0 without an animation.
  int frame() const;
  /// Milliseconds since the current action began (update() restarts the count when `action`
  /// changes; turning keeps it, so a walk cycle runs on through a change of direction).
  double action_time_ms() const { return action_time_ms_; }

  // ---- walking ----

  /// The action walk_to shows while the character walks ...
  static constexpr const char* kWalkAction = "walk";
  /// ... and once it has arrived, or while it waits for a cell to be free.
  static constexpr const char* kIdleAction = "idle";

  /// Walks to `target` over `grid` by the cheapest path, from where the character stands: what
  /// a click on the map asks for. Returns the cell it walks to:
  ///  - `target`, when a path reaches it;
  ///  - else (a wall, walled off, held by another character, or outside the grid) the reachable
  ///    cell nearest to it (nearest_reachable), which is the cell it stands on when none is
  ///    nearer: it then goes to that cell's centre and stops;
  ///  - nothing when the character stands outside the grid: it stops where it is.
  ///
  /// Walking already, it does not go back to a cell's centre first: between two cells the new
  /// path starts at the one it is walking to or the one it comes from, whichever makes the whole
  /// way cheaper, and it heads there straight from where it is (a click ahead keeps it going; a
  /// click behind turns it round); on the centre of a cell (waiting, say), at that cell. `occupied`
  /// (see held_cells) are cells the path must not pass nor end on, as walls; the cells the
  /// character stands between are never counted as such. With `occupied`, the search runs on a copy
  /// of `grid` (4 bytes a cell); without, on `grid`.
  ///
  /// It sets `action` itself: kWalkAction while it walks, kIdleAction when it arrives or when
  /// stop() is called (a walk begun by walk() leaves `action` to the game).
  std::optional<CellPos> walk_to(CellPos target, const PathGrid& grid,
                                 std::span<const CellPos> occupied = {});
  /// Starts walking along `path` (as find_path returns it): to the centre of each cell in turn,
  /// in a straight line, at `speed`. Replaces the path being walked. A first cell the character
  /// already stands on is simply passed. An empty path stops the character where it is. The
  /// game sets `action` for such a walk (walk_to sets it itself).
  void walk(std::vector<CellPos> path);
  /// Stops walking where it is (between cells, if it is); after walk_to, shows kIdleAction.
  void stop();
  /// Whether cells of a path remain to be walked to.
  bool walking() const { return next_ < path_.size(); }
  /// Whether it stands on a cell's centre waiting for the next cell of its path to be free (see
  /// update with `occupied`).
  bool waiting() const { return waiting_; }
  /// The cells it keeps others out of: while walking, the cell it left last and the one it
  /// walks to (both while it is between them); waiting, the cell it waits on; else the cell it
  /// stands on. Pass the held cells of the other characters as `occupied` to walk_to and update
  /// so that characters do not walk through each other.
  std::vector<CellPos> held_cells() const;
  /// The cells still to be walked to, the next one first; empty when not walking.
  std::vector<CellPos> remaining_path() const;
  /// The cell its foot point is on: position rounded to the nearest whole numbers (halves
  /// upwards).
  CellPos cell() const;

  /// Lets `dt_ms` milliseconds pass: the action's clock runs on (restarting when `action` has
  /// changed since the last update), and a walking character moves speed * dt_ms / 1000 cells
  /// along its path, turning to face each stretch it walks (the nearest of the eight
  /// directions), and stops on the last cell's centre. Nothing for a dt_ms that is not a
  /// positive number; a speed that is not positive leaves it where it is.
  ///
  /// With `occupied` (the cells other characters hold, held_cells), it does not step from a
  /// cell's centre into an occupied cell: it waits on the centre (waiting(); kIdleAction after
  /// walk_to) and walks on once the cell is free. Two characters waiting for each other's
  /// cells wait for good: walk_to with `occupied` sends one round the other. Pass each
  /// character the cells held just before its own update, so that two never step into one cell.
  void update(double dt_ms, std::span<const CellPos> occupied = {});

  // ---- drawing ----

  /// Draws the current frame of animation() onto `canvas` with the foot point (the animation's
  /// anchor, scaled) at the canvas point (`foot_x`, `foot_y`), at scale * view_scale canvas
  /// pixels per frame pixel, mirrored when `flip`, at opacity(), tinted by `tint` (a
  /// white tint draws with draw_image_rect, any other with draw_tinted_image_rect). Nothing
  /// without an animation, for an empty frame, or for a scale or view_scale that is not
  /// positive.
  void draw(ImageCanvas& canvas, double foot_x, double foot_y, double view_scale = 1) const;
  /// draw() onto a backend's window, at the backend's view: the foot point on the point of the
  /// backend's geometry for `position`, the centre of the cell's diamond (for whole cells
  /// IsometricGeometry::cell_center when cell_size is a multiple of 4; between cells in
  /// proportion), view_scale 1. The animations' images must have been loaded into
  /// this backend.
  void draw(GraphicsBackend& backend) const;

 private:
  std::map<std::pair<std::string, int>, SpriteAnimation> animations_;
  double reach_ = 0;  ///< see reach(), over every animation set
  std::vector<CellPos> path_;
  std::size_t next_ = 0;      ///< index in path_ of the cell walked to now
  CellPos from_;              ///< the cell whose centre it left last (walking only)
  bool sets_action_ = false;  ///< the walk is walk_to's: update and stop set `action`
  bool waiting_ = false;      ///< see waiting()
  double action_time_ms_ = 0;
  std::string clock_action_ = "idle";  ///< the action the clock counts for
};

}  // namespace durmalt
