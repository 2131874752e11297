// Villagers who wander the walkabout's map, without a window.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/character.h"
#include "scene/path_grid.h"
#include "types.h"

namespace walkabout {

/// Characters that wander: each stands a while (1.5 to 4 s), then walks (Character::walk_to) to a
/// cell picked at random at most 4 cells away whose path (find_path) is a stroll, no longer than
/// 12 cells, and again; a villager with nowhere to go tries again after half a second. walk_to
/// sets each one's action ("idle" while it stands, "walk" while it walks).
///
/// The choices come from a generator of its own seeded by `seed`, and time passes only through
/// update(), so the same starts, seed, grid and steps give the same walks on every machine (the
/// walkabout's "--frames" runs are repeatable). The characters have no animations: the game
/// sets them.
class Villagers {
 public:
  /// One villager standing on each cell of `starts`, in order.
  Villagers(const std::vector<durmalt::CellPos>& starts, std::uint32_t seed);

  /// The villagers, in the order of the starts.
  std::vector<durmalt::Character>& characters() { return characters_; }
  const std::vector<durmalt::Character>& characters() const { return characters_; }

  /// Lets `dt_ms` milliseconds pass: villagers whose rest is over pick a cell and set off, the
  /// others walk on (see Character::update) or rest.
  void update(const durmalt::PathGrid& grid, double dt_ms);

  /// Stops every villager where it stands (the map changed under them); each rests a moment and
  /// then sets off on the grid update() is given.
  void halt();

 private:
  /// The next number of the generator (xorshift), never 0.
  std::uint32_t next();
  /// A whole number from `low` to `high`, both included.
  int between(int low, int high);
  void set_off(durmalt::Character& villager, double& rest_ms, const durmalt::PathGrid& grid);

  std::vector<durmalt::Character> characters_;
  std::vector<double> rest_ms_;  ///< per villager: how long it still stands
  std::uint32_t state_;
};

}  // namespace walkabout
