// An animated object standing on a map cell.
#pragma once

#include <durmalt/config.h>

#include <string>

#include "../types.h"

namespace durmalt {

class GraphicsBackend;

/// What an entity needs of the engine it belongs to.
class DURMALT_CORE_API EntityHost {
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
class DURMALT_CORE_API Entity {
 public:
  /// An entity on cell (x, y) showing `action` in heading `direction`; the fields below say
  /// what each holds. Takes the engine's backend from `engine` now; the engine must outlive the
  /// entity. Throws nothing.
  Entity(std::string asset, int x, int y, std::string action, int direction, double speed,
         EntityHost& engine);

  /// Draws the entity for this frame and advances its animation: frame `frame` of the sheet
  /// sheet_name(), as a cell_size square whose top-left corner is iso_transform(x, y), darkened
  /// by (distance in cells to engine.entity_cursor_pos()) / 4. At 0.8 or more nothing is drawn
  /// and `frame` stays. A sheet the backend does not hold draws nothing.
  void update();
  /// "<asset>_<action>_dir<direction>" from the current fields, letter case unchanged (sheets
  /// are registered lower-cased, so asset and action are written in small letters).
  std::string sheet_name() const;

  // Every field may be changed between updates; the next update shows the change.
  std::string asset;          ///< first piece of the sheet names, such as "knight"
  int x;                      ///< column of the entity's cell
  int y;                      ///< row of the entity's cell
  std::string action;         ///< second piece of the sheet names, such as "idle" or "walk"
  int direction;              ///< heading 1..8, the codes of IsometricGeometry::get_direction
  double speed;               ///< carried for the game; the library reads it nowhere
  int frame = 0;              ///< the animation frame drawn next
  GraphicsBackend& graphics;  ///< the engine's backend, owned by the engine
  EntityHost& engine;         ///< the engine the entity belongs to, which owns it
};

}  // namespace durmalt
