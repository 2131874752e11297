#include "villagers.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace walkabout {

namespace {

constexpr int kReach = 4;               // cells a villager walks at most along either axis
constexpr int kTries = 8;               // cells tried before resting again
constexpr double kRetryMs = 500;        // the rest after finding nowhere to go
constexpr int kRestMinMs = 1500;        // the rest after a walk, from
constexpr int kRestMaxMs = 4000;        // .. to
constexpr double kVillagerSpeed = 1.5;  // cells per second: strolling

}  // namespace

Villagers::Villagers(const std::vector<durmalt::CellPos>& starts, std::uint32_t seed)
    : state_(seed == 0 ? 0x9E3779B9u : seed) {
  for (const durmalt::CellPos cell : starts) {
    durmalt::Character villager(
        durmalt::CellPosF{static_cast<double>(cell.x), static_cast<double>(cell.y)});
    villager.speed = kVillagerSpeed;
    characters_.push_back(std::move(villager));
    rest_ms_.push_back(between(0, kRestMinMs));  // not all setting off at once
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
                        const durmalt::PathGrid& grid) {
  const durmalt::CellPos from = villager.cell();
  for (int i = 0; i < kTries; ++i) {
    const durmalt::CellPos to{from.x + between(-kReach, kReach), from.y + between(-kReach, kReach)};
    if (to == from || !grid.contains(to) || grid.is_wall(to)) continue;
    std::optional<std::vector<durmalt::CellPos>> path = durmalt::find_path(grid, from, to);
    // A cell round a long wall is not a stroll.
    if (!path || static_cast<int>(path->size()) > 3 * kReach) continue;
    villager.walk_to(to, grid);  // the same cheapest path; it shows "walk", then "idle"
    return;
  }
  rest_ms = kRetryMs;
}

void Villagers::halt() {
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    characters_[i].stop();  // "idle" again after walk_to
    rest_ms_[i] = kRetryMs;
  }
}

void Villagers::update(const durmalt::PathGrid& grid, double dt_ms) {
  if (!(dt_ms > 0)) return;
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    durmalt::Character& villager = characters_[i];
    if (!villager.walking()) {
      rest_ms_[i] -= dt_ms;
      if (rest_ms_[i] <= 0) set_off(villager, rest_ms_[i], grid);
    }
    const bool was_walking = villager.walking();
    villager.update(dt_ms);
    if (was_walking && !villager.walking()) rest_ms_[i] = between(kRestMinMs, kRestMaxMs);
  }
}

}  // namespace walkabout
