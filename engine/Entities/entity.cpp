#include "entity.h"

#include <utility>

#include "../graphics_backend.h"

namespace durmalt {

namespace {
// An entity this dark or darker (3.2 cells or more from the cursor cell) is not drawn at all.
constexpr double kHiddenOcclusion = 0.8;
// Cells of distance that darken an entity fully.
constexpr double kDarkeningDistance = 4.0;
}  // namespace

Entity::Entity(std::string asset, int x, int y, std::string action, int direction, double speed,
               EntityHost& engine)
    : asset(std::move(asset)),
      x(x),
      y(y),
      action(std::move(action)),
      direction(direction),
      speed(speed),
      graphics(engine.entity_backend()),
      engine(engine) {}

std::string Entity::sheet_name() const {
  return asset + "_" + action + "_dir" + std::to_string(direction);
}

void Entity::update() {
  const ScreenPos screen = graphics.iso_transform(x, y);
  const double occlusion =
      graphics.get_distance(CellPos{x, y}, engine.entity_cursor_pos()) / kDarkeningDistance;
  // Hidden: the animation pauses on the current frame until the entity is drawn again.
  if (occlusion >= kHiddenOcclusion) return;
  frame = graphics.render_sprite(sheet_name(), screen.x, screen.y, frame, occlusion);
}

}  // namespace durmalt
