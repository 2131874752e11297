// Key bindings read from JSON files, and dispatch of event strings to named actions.
#pragma once

#include <durmalt/config.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "input_events.h"
#include "types.h"

namespace durmalt {

class GraphicsBackend;

/// A binding set: event string -> action name.
using BindingSet = std::unordered_map<std::string, std::string>;
/// All binding sets, keyed by set name (the binding file's name less ".json").
using BindingConfigs = std::map<std::string, BindingSet>;

/// Reads the text of one binding file: one JSON object from event string to action name. A value
/// that is "", null or false binds nothing; of two equal members the later wins. `path` only
/// names the file in errors: LoadError(path, ...) when the text is not valid JSON (with line and
/// column), its top level is not an object, or a value is neither a string nor "", null or false.
DURMALT_CORE_API BindingSet parse_binding_text(std::string_view text, const std::string& path);

/// Reads every "*.json" entry of `conf_dir` (case-sensitive ending) into binding sets.
/// Each file is one JSON object from event string to action name; a value that is "", null or
/// false binds nothing; of two equal members the later wins.
/// Throws LoadError naming the folder or file when the folder cannot be listed, a file cannot be
/// read, is not valid JSON (with line and column), its top level is not an object, or a value is
/// neither a string nor "", null or false.
DURMALT_CORE_API BindingConfigs read_binding_files(const std::string& conf_dir);

/// Key-binding controls, a base class of the game engine (its host).
///
/// The host provides the backend, the map and the pointer setter through the three hooks below,
/// and may add its own no-argument operations to the action table with register_action. Actions
/// are found by name in that table only; nothing else is reachable from a binding file.
class DURMALT_CORE_API UserControls {
 public:
  /// Prints "UserControls init" on `out`, then loads every binding file of `conf_dir`.
  /// Throws LoadError for a binding file that cannot be used (see read_binding_files).
  explicit UserControls(std::string conf_dir = "conf");
  /// The same, with the start-up line written to `out` rather than standard output.
  UserControls(std::string conf_dir, std::ostream& out);
  virtual ~UserControls() = default;
  UserControls(const UserControls&) = delete;
  UserControls& operator=(const UserControls&) = delete;

  /// The loaded binding sets, filled once at construction.
  BindingConfigs configs;

  /// Reads every binding file again and returns the sets; changes no field.
  BindingConfigs get_config() const;

  /// Handles one event string with the binding set named `mapping`: a "MOUSEMOTION:<x>:<y>"
  /// string with exactly two decimal integers calls set_cursor(x, y) first (anything else after
  /// "MOUSEMOTION" calls nothing); then the whole string is looked up in the set and the bound
  /// action, if any, runs once. An unknown set, event or action does nothing.
  void handle_events(const std::string& mapping, const std::string& event);

  /// Handles one typed event with the binding set named `mapping`, through its binding string
  /// (see binding_string: "keydown:<key>", "mousedown:left", "wheel:up", "QUIT", ...), as
  /// handle_events does. Events without a binding string (text, resize, focus) do nothing.
  /// With poll_input() every event of a frame reaches the bindings:
  ///
  ///     for (const durmalt::InputEvent& e : backend.poll_input()) controls.handle_input("game",
  ///     e);
  void handle_input(const std::string& mapping, const InputEvent& event);

  /// The library's actions: move the view 10 pixels and rebuild the background from the map
  /// with the tile sheet "tiles". scroll_up moves the map down (view_offset_y += 10),
  /// scroll_down up, scroll_left right (view_offset_x += 10), scroll_right left.
  void scroll_up();
  /// Moves the map up 10 pixels (view_offset_y -= 10) and rebuilds the background.
  void scroll_down();
  /// Moves the map right 10 pixels (view_offset_x += 10) and rebuilds the background.
  void scroll_left();
  /// Moves the map left 10 pixels (view_offset_x -= 10) and rebuilds the background.
  void scroll_right();

  /// Adds or replaces a named action that a binding file can reach.
  void register_action(const std::string& name, std::function<void()> action);
  /// Whether a binding file can reach an action of this name.
  bool has_action(const std::string& name) const;
  /// Writes one line to `err` for every binding that can never run: its event string names no
  /// key, mouse button or wheel direction (see is_known_event_string; the line names the file
  /// and the event), or its action name reaches no action (the line names the file, the event
  /// and the action). Such bindings are ignored when their event arrives. Returns how many it
  /// reported. The host calls it once, after registering its actions.
  int report_unknown_actions(std::ostream& err) const;

 protected:
  /// The backend whose view offsets the scroll actions move.
  virtual GraphicsBackend& controls_backend() = 0;
  /// The map handed to create_background after a scroll.
  virtual const Map& controls_map() const = 0;
  /// Stores the pointer position (window pixels) of a mouse motion.
  virtual void set_cursor(int x, int y) = 0;

 private:
  void scroll(int dx, int dy);

  std::string conf_dir_;
  std::unordered_map<std::string, std::function<void()>> actions_;
};

}  // namespace durmalt
