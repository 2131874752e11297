// The walkabout game: a knight walks the map's paths to the cells clicked, the camera follows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "scene/camera.h"
#include "scene/character.h"
#include "scene/map_scene.h"
#include "sdl2_wrapper.h"
#include "villagers.h"
#include "world.h"

#ifndef __EMSCRIPTEN__
#include "scene/live_map.h"
#include "tiled/map_watcher.h"
#endif

namespace walkabout {

/// The game in its window (SDL2): the map and the knight (a Character) drawn together by a
/// MapScene through a Camera, so that walls and props in front of him hide him and his
/// silhouette shows through them.
///
/// Input: a left click walks the knight along the cheapest path (round walls, trees and crates,
/// slower over mud) to the cell of what the click hits (MapScene::pick: a wall or prop clicked
/// high above its cell is that wall's or prop's cell), from where he stands
/// (Character::walk_to); a cell he cannot reach sends him to the reachable cell nearest to it.
/// The wheel zooms about the pointer, + and - about the window's centre; P pauses the game's time
/// (the knight, the villagers and the map's animations stand still; clicks and zooms still
/// count) and P again goes on; Escape or closing the window ends. The camera follows the knight
/// while he walks.
///
/// Standard output gets one line per event, for scripts and tests: "walk CX CY" when a walk
/// starts, "arrived CX CY" when it ends, "unreachable CX CY" for a cell that cannot be walked
/// to (then "walk" to the nearest cell that can, unless he stands on it), "zoom Z" after a
/// zoom, "paused" and "resumed" for P.
///
/// No two characters stand in or walk into one cell (Villagers): the knight's walks are planned
/// round the cells the villagers hold (a click on a villager walks him up to it, "occupied CX
/// CY" said instead of "unreachable"), and kept waiting by one that has stepped into his way he
/// walks round it (walk_among).
///
/// Villagers (the map's point objects "villager", as many as "--villagers" asks) wander about
/// (see Villagers: the same walks on every run of the same "--frames"); a click on one walks the
/// knight to its cell.
///
/// Live editing: the map's files (the map, its tilesets, their images) are watched while the game
/// runs; a save shows in the window within a few frames, the camera and the knight staying where
/// they are (the knight moved onto the map if it shrank from under him, his walk planned again
/// on the new walls), and "reloaded" is said. A save that cannot be used (half written, broken,
/// a tileset deleted) is one line on stderr naming the file, and the game goes on with the map it
/// shows. In the browser (a web build) the files never change, and nothing is watched.
///
/// Construction reads the map (LoadError naming the file), opens the window (runtime_error) and
/// loads the knight's and the villagers' animations from assets/KnightBasic and assets/Villager
/// (Character::load_animations, LoadError).
class Game final {
 public:
  explicit Game(Options options);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  /// Runs frames until the window is closed, Escape is pressed or the frames of "--frames" are
  /// drawn; then closes the window: step() while it returns true, then finish().
  void run();

  /// One frame: the input, the map's files, the game's time and the picture, paced to about 60
  /// frames a second on the desktop (in the browser, which calls it at its own pace, the game's
  /// time is the real time since the last frame, at most 100 ms). Returns whether another frame
  /// should follow: false once the window is closed, Escape is pressed or the frames of
  /// "--frames" are drawn, and at once after finish().
  bool step();
  /// Closes the window (the map's images first). Does nothing the second time.
  void finish();

 private:
  void handle_input();
  void click(durmalt::ScreenPos pixel);
  void walk_to(durmalt::CellPos cell);
  void zoom_about(double zoom, durmalt::ScreenPos pointer);
  /// The game's time that the frame starting now lets pass (see step()).
  double frame_ms();
  void update(double dt_ms);
  void draw();
#ifndef __EMSCRIPTEN__
  /// Shows the map as saved when its files have changed (see the class).
  void follow_map_files();
#endif

  Options options_;
  std::unique_ptr<World> world_;  ///< replaced whole when the map is saved again
  std::unique_ptr<durmalt::SDL2Wrapper> window_;
#ifndef __EMSCRIPTEN__
  /// The window's images as their files are now: the scenes are built on it.
  std::unique_ptr<durmalt::tiled::ReloadingCanvas> images_;
#endif
  std::unique_ptr<durmalt::tiled::MapScene> scene_;  ///< draws world_->map
#ifndef __EMSCRIPTEN__
  durmalt::tiled::MapWatcher watcher_;
#endif
  durmalt::Character knight_;
  double knight_waited_ms_ = 0;  ///< how long he has waited for a cell a villager holds
  Villagers villagers_;
  std::vector<durmalt::Character> cast_;  ///< the knight and the villagers, as the frame draws them
  durmalt::tiled::Camera camera_;
  std::deque<durmalt::CellPos> script_;  ///< the clicks of "--click" still to play
  bool following_ = false;               ///< the camera is catching up with the knight
  bool running_ = true;
  bool paused_ = false;
  bool finished_ = false;
  long frame_ = 0;
  std::optional<std::uint64_t> last_frame_start_;  ///< the counter's reading as the last began
  double clock_ms_ = 0;                            ///< the game's time, for the map's animations
};

}  // namespace walkabout
