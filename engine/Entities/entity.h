// An animated object standing on a map cell.
#pragma once

#include <string>

#include "../types.h"

namespace durmalt {

class GraphicsBackend;

/// What an entity needs of the engine it belongs to.
class EntityHost {
 public:
  virtual ~EntityHost() = default;
  /// The engine's backend; read once, when an entity is constructed.
  virtual GraphicsBackend& entity_backend() = 0;
  /// The cell on which the cursor was drawn last; read at every update.
  virtual CellPos entity_cursor_pos() const = 0;
};

/// An animated object on a cell. Each update draws it from the sheet
/// "<asset>_<action>_dir<direction>", darkened by (distance to the cursor cell) / 4, and not at
/// all while that occlusion is 0.8 or more (3.2 cells); its frame then pauses.
/// Holds references to its engine and backend and owns nothing.
class Entity {
 public:
  Entity(std::string asset, int x, int y, std::string action, int direction, double speed,
         EntityHost& engine);

  /// Draws the entity for this frame and advances its animation.
  void update();
  /// "<asset>_<action>_dir<direction>" from the current fields.
  std::string sheet_name() const;

  std::string asset;
  int x;
  int y;
  std::string action;
  int direction;
  double speed;
  int frame = 0;
  GraphicsBackend& graphics;
  EntityHost& engine;
};

}  // namespace durmalt
