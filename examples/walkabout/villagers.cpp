#include "villagers.h"

#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace walkabout {

namespace {

constexpr int kReach = 4;                     // cells a villager walks at most along either axis
constexpr int kTries = 8;                     // cells tried before resting again
constexpr double kRetryMs = 500;              // the rest after finding nowhere to go
constexpr int kRestMinMs = 1500;              // the rest after a walk, from
constexpr int kRestMaxMs = 4000;              // .. to
constexpr double kVillagerSpeed = 1.5;        // cells per second: strolling
constexpr double kVillagerPatienceMs = 1000;  // waiting for a held cell, before giving up the walk
constexpr double kWalkerPatienceMs = 500;     // waiting for a held cell, before going round

}  // namespace

Villagers::Villagers(const std::vector<durmalt::CellPos>& starts, std::uint32_t seed)
    : state_(seed == 0 ? 0x9E3779B9u : seed) {
  for (const durmalt::CellPos cell : starts) {
    durmalt::Character villager(
        durmalt::CellPosF{static_cast<double>(cell.x), static_cast<double>(cell.y)});
    villager.speed = kVillagerSpeed;
    characters_.push_back(std::move(villager));
    rest_ms_.push_back(between(0, kRestMinMs));  // not all setting off at once
    waited_ms_.push_back(0);
  }
}

std::uint32_t Villagers::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

int Villagers::between(int low, int high) {
  return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1));
}

void Villagers::set_off(durmalt::Character& villager, double& rest_ms,
                        const durmalt::PathGrid& grid, std::span<const durmalt::CellPos> occupied) {
  const durmalt::CellPos from = villager.cell();
  for (int i = 0; i < kTries; ++i) {
    const durmalt::CellPos to{from.x + between(-kReach, kReach), from.y + between(-kReach, kReach)};
    if (to == from || !grid.contains(to) || grid.is_wall(to)) continue;
    std::optional<std::vector<durmalt::CellPos>> path = durmalt::find_path(grid, from, to);
    // A cell round a long wall is not a stroll.
    if (!path || static_cast<int>(path->size()) > 3 * kReach) continue;
    // The cheapest path round the others; it shows "walk", then "idle". A cell another holds
    // brings it as near as it can get, which may be where it stands.
    villager.walk_to(to, grid, occupied);
    if (villager.walking()) return;
  }
  rest_ms = kRetryMs;
}

void Villagers::halt() {
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    characters_[i].stop();  // "idle" again after walk_to
    rest_ms_[i] = kRetryMs;
    waited_ms_[i] = 0;
  }
}

std::vector<durmalt::CellPos> Villagers::held_cells() const {
  return held_by_others(characters_.size(), {});  // no villager left out
}

std::vector<durmalt::CellPos> Villagers::held_by_others(
    std::size_t i, std::span<const durmalt::CellPos> others) const {
  std::vector<durmalt::CellPos> cells(others.begin(), others.end());
  for (std::size_t j = 0; j < characters_.size(); ++j) {
    if (j == i) continue;
    for (const durmalt::CellPos cell : characters_[j].held_cells()) cells.push_back(cell);
  }
  return cells;
}

void Villagers::update(const durmalt::PathGrid& grid, double dt_ms,
                       std::span<const durmalt::CellPos> others) {
  if (!(dt_ms > 0)) return;
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    durmalt::Character& villager = characters_[i];
    // The cells held just before this villager moves, the moves of those before it this frame
    // included: two never step into one cell.
    const std::vector<durmalt::CellPos> occupied = held_by_others(i, others);
    if (!villager.walking()) {
      rest_ms_[i] -= dt_ms;
      if (rest_ms_[i] <= 0) set_off(villager, rest_ms_[i], grid, occupied);
    }
    const bool was_walking = villager.walking();
    villager.update(dt_ms, occupied);
    if (was_walking && !villager.walking()) rest_ms_[i] = between(kRestMinMs, kRestMaxMs);
    waited_ms_[i] = villager.waiting() ? waited_ms_[i] + dt_ms : 0;
    if (waited_ms_[i] >= kVillagerPatienceMs) {
      villager.stop();  // "idle", and it rests as if it had found nowhere to go
      rest_ms_[i] = kRetryMs;
      waited_ms_[i] = 0;
    }
  }
}

void walk_among(durmalt::Character& walker, double& waited_ms, const durmalt::PathGrid& grid,
                std::span<const durmalt::CellPos> occupied, double dt_ms) {
  walker.update(dt_ms, occupied);
  waited_ms = walker.waiting() ? waited_ms + dt_ms : 0;
  if (waited_ms >= kWalkerPatienceMs) {
    walker.walk_to(walker.remaining_path().back(), grid, occupied);
    waited_ms = 0;
  }
}

}  // namespace walkabout
