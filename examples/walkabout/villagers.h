// Villagers who wander the walkabout's map, without a window.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scene/character.h"
#include "scene/path_grid.h"
#include "types.h"

namespace walkabout {

/// Characters that wander: each stands a while (1.5 to 4 s), then walks (Character::walk_to) to a
/// cell picked at random at most 4 cells away whose path (find_path) is a stroll, no longer than
/// 12 cells, and again; a villager with nowhere to go tries again after half a second. walk_to
/// sets each one's action ("idle" while it stands or waits, "walk" while it walks).
///
/// No two villagers, nor a villager and the others update() is told of (the knight), stand in or
/// walk into one cell: each plans its walk round the cells the others hold
/// (Character::held_cells) and, walking, waits on a cell's centre while the next cell is held.
/// A villager kept waiting for a second gives up its walk and rests as if it had found nowhere
/// to go, so that two waiting for each other's cells do not wait for good.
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
  /// others walk on (see Character::update) or rest. `others` are the cells held by characters
  /// that are not villagers (the knight's held_cells()): no villager walks into them.
  void update(const durmalt::PathGrid& grid, double dt_ms,
              std::span<const durmalt::CellPos> others = {});

  /// The cells the villagers hold (Character::held_cells of each, in order): where no other
  /// character may walk.
  std::vector<durmalt::CellPos> held_cells() const;

  /// Stops every villager where it stands (the map changed under them); each rests a moment and
  /// then sets off on the grid update() is given.
  void halt();

 private:
  /// The next number of the generator (xorshift), never 0.
  std::uint32_t next();
  /// A whole number from `low` to `high`, both included.
  int between(int low, int high);
  void set_off(durmalt::Character& villager, double& rest_ms, const durmalt::PathGrid& grid,
               std::span<const durmalt::CellPos> occupied);
  /// The cells held by every character but villager `i` (none left out for an `i` past the last):
  /// the villagers' and `others`.
  std::vector<durmalt::CellPos> held_by_others(std::size_t i,
                                               std::span<const durmalt::CellPos> others) const;

  std::vector<durmalt::Character> characters_;
  std::vector<double> rest_ms_;    ///< per villager: how long it still stands
  std::vector<double> waited_ms_;  ///< per villager: how long it has waited for a held cell
  std::uint32_t state_;
};

/// Lets `dt_ms` milliseconds pass for a character the player sends about (the knight) among
/// others who hold `occupied` (Villagers::held_cells): it walks on (Character::update) and waits
/// on a cell's centre while the next cell of its path is held. Kept waiting for half a second,
/// it plans its walk to the end of its path again round the held cells (Character::walk_to), or
/// to the nearest cell it can reach when that end is held; so a villager standing in its way is
/// walked round rather than waited for. `waited_ms` is how long it has waited so far, kept by
/// the caller from frame to frame (0 to begin with).
void walk_among(durmalt::Character& walker, double& waited_ms, const durmalt::PathGrid& grid,
                std::span<const durmalt::CellPos> occupied, double dt_ms);

}  // namespace walkabout
