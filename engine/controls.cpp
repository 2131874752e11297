/*
 * Loads key-binding sets from the *.json files of a folder and routes event strings through them
 * to a table of named actions. read_binding_files lists the folder and gives each file's text to
 * parse_binding_text, which keeps only non-empty string values. UserControls loads the sets at
 * construction, registers four scroll actions and a re-read action, and handle_events maps set and
 * event to an action name and then to a callable. scroll moves the host backend's view offsets and
 * rebuilds the background through the host's hooks. report_unknown_actions checks the loaded sets
 * once the host has registered its own actions.
 */
#include "controls.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "graphics_backend.h"
#include "input_events.h"
#include "read_file.h"

namespace durmalt {

namespace {

constexpr std::string_view kJsonSuffix = ".json";
// Pixels each scroll action moves the view.
constexpr int kScrollStep = 10;

// "conf" and "conf/" both give "conf/<file>".
std::string binding_file_path(const std::string& conf_dir, const std::string& file_name) {
  return (std::filesystem::path(conf_dir) / file_name).string();
}

// Reads one decimal integer that fills the whole text ("-3" yes; "", "+3", "1a", "1.5" and values
// beyond int no).
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  const char* const end = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so the pointer must reach the end to
  // reject trailing text, and it reports result_out_of_range for values beyond int.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

BindingSet parse_binding_text(std::string_view text, const std::string& path) {
  detail::check_json_depth(text, path);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // parse_error, and out_of_range for a number beyond double ("1E400").
    throw LoadError(path, "invalid JSON: " + detail::json_error_text(e.what()));
  }
  // An array, number or string at the top level is named by its type in the error.
  if (!document.is_object()) {
    throw LoadError(path, std::string("top level is ") + document.type_name() +
                              ", not an object of event strings to action names");
  }

  BindingSet bindings;
  // The parser keeps the last of two equal members, which is the rule for binding files.
  for (const auto& [event, value] : document.items()) {
    if (value.is_string()) {
      const auto& action = value.get_ref<const std::string&>();
      // An empty action adds no entry, so a file never binds an event to "".
      if (!action.empty()) bindings[event] = action;
    } else if (value.is_null() || (value.is_boolean() && !value.get<bool>())) {
      // "", null and false bind nothing.
    } else {
      // true is named by value, since type_name() would say "boolean", which also covers the
      // accepted false.
      throw LoadError(path, "member " + detail::quoted(event) + " is " +
                                (value.is_boolean() ? std::string("true") : value.type_name()) +
                                ", not an action name");
    }
  }
  return bindings;
}

BindingConfigs read_binding_files(const std::string& conf_dir) {
  std::error_code ec;
  // The error_code overload lets a missing folder be reported with the folder's name instead of a
  // filesystem exception.
  std::filesystem::directory_iterator it(conf_dir, ec);
  if (ec) throw LoadError(conf_dir, "cannot open folder (" + ec.message() + ")");

  BindingConfigs configs;
  // increment(ec) records a listing failure in ec instead of throwing; the loop then stops, and
  // the check after it reports the failure.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // The ending is case-sensitive: "keys.JSON" is skipped, and "game.json" becomes the set
    // "game".
    if (name.size() < kJsonSuffix.size() || !name.ends_with(kJsonSuffix)) continue;
    const std::string set_name = name.substr(0, name.size() - kJsonSuffix.size());
    const std::string path = binding_file_path(conf_dir, name);
    // Any unreadable or broken file throws, so no sets are returned at all.
    configs[set_name] = parse_binding_text(detail::read_text_file(path), path);
  }
  if (ec) throw LoadError(conf_dir, "cannot list folder (" + ec.message() + ")");
  return configs;
}

UserControls::UserControls(std::string conf_dir) : UserControls(std::move(conf_dir), std::cout) {}

UserControls::UserControls(std::string conf_dir, std::ostream& out)
    : conf_dir_(std::move(conf_dir)) {
  out << "UserControls init" << std::endl;
  // The sets are loaded before any action is registered, so the constructor never checks action
  // names.
  configs = get_config();

  register_action("scroll_up", [this] { scroll_up(); });
  register_action("scroll_down", [this] { scroll_down(); });
  register_action("scroll_left", [this] { scroll_left(); });
  register_action("scroll_right", [this] { scroll_right(); });
  // Bound to a key, re-reading the files must not end the program: a broken file is reported
  // and the loaded sets stay as they are (the result is dropped either way).
  register_action("get_config", [this] {
    try {
      (void)get_config();
    } catch (const LoadError& e) {
      print_one_line(std::cerr, e.what());
    }
  });
}

BindingConfigs UserControls::get_config() const { return read_binding_files(conf_dir_); }

void UserControls::handle_events(const std::string& mapping, const std::string& event) {
  constexpr std::string_view kMotion = "MOUSEMOTION";
  // "MOUSEMOTION:12:-3" splits into three pieces and calls set_cursor(12, -3); "MOUSEMOTION:1:2:3"
  // splits into four and calls nothing. Either way the whole string is still looked up below.
  if (event.starts_with(kMotion)) {
    std::vector<std::string_view> pieces;
    std::string_view rest = event;
    for (std::size_t colon; (colon = rest.find(':')) != std::string_view::npos;) {
      pieces.push_back(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
    pieces.push_back(rest);
    if (pieces.size() == 3) {
      const auto x = parse_int(pieces[1]);
      const auto y = parse_int(pieces[2]);
      if (x && y) set_cursor(*x, *y);
    }
  }

  const auto set = configs.find(mapping);
  if (set == configs.end()) return;
  const auto binding = set->second.find(event);
  // configs is public, so an empty action name can still come from code other than
  // parse_binding_text.
  if (binding == set->second.end() || binding->second.empty()) return;
  const auto action = actions_.find(binding->second);
  if (action == actions_.end()) return;
  // A copy, so that an action may replace itself in the table while it runs.
  const std::function<void()> run = action->second;
  run();
}

void UserControls::handle_input(const std::string& mapping, const InputEvent& event) {
  if (const std::optional<std::string> name = binding_string(event)) handle_events(mapping, *name);
}

void UserControls::scroll_up() { scroll(0, kScrollStep); }
void UserControls::scroll_down() { scroll(0, -kScrollStep); }
void UserControls::scroll_left() { scroll(kScrollStep, 0); }
void UserControls::scroll_right() { scroll(-kScrollStep, 0); }

void UserControls::scroll(int dx, int dy) {
  GraphicsBackend& backend = controls_backend();
  backend.view_offset_x += dx;
  backend.view_offset_y += dy;
  // Each step rebuilds the background from the host's map with the sheet named "tiles".
  backend.create_background(controls_map(), "tiles");
}

void UserControls::register_action(const std::string& name, std::function<void()> action) {
  actions_[name] = std::move(action);
}

bool UserControls::has_action(const std::string& name) const {
  return actions_.find(name) != actions_.end();
}

int UserControls::report_unknown_actions(std::ostream& err) const {
  int reported = 0;
  for (const auto& [set_name, bindings] : configs) {
    // The bindings are sorted by event, then action, so that the report's order does not depend on
    // the unordered_map.
    std::vector<std::pair<std::string, std::string>> sorted(bindings.begin(), bindings.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [event, action] : sorted) {
      if (!is_known_event_string(event)) {
        err << detail::escaped(binding_file_path(conf_dir_, set_name + std::string(kJsonSuffix)))
            << ": " << detail::quoted(event) << " names no key, mouse button or wheel direction; "
            << "it does nothing\n";
        ++reported;
        // An unknown event gets one line and skips the action check, so each binding is reported
        // at most once.
        continue;
      }
      if (has_action(action)) continue;
      err << detail::escaped(binding_file_path(conf_dir_, set_name + std::string(kJsonSuffix)))
          << ": " << detail::quoted(event) << " is bound to " << detail::quoted(action)
          << ", which is no action; it does nothing\n";
      ++reported;
    }
  }
  return reported;
}

}  // namespace durmalt
