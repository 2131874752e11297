// Fuzzes UserControls::handle_events with arbitrary event strings.
//
// Input: a binding file's text, a NUL byte, then a binding set name and the event strings, one a
// line. When the binding text is refused, a default set is used. A host over a minimal backend
// records what the dispatch did; after every event the harness compares that with what the
// bindings promise: only bound actions of the host's table run, each once, scroll actions move
// the view by 10 and rebuild the background, and the cursor moves only for "MOUSEMOTION:<x>:<y>"
// with two decimal integers.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "controls.h"
#include "fake_backend.h"
#include "fuzz_check.h"
#include "graphics_backend.h"

namespace {

using durmalt::Map;

// Every operation does nothing but count the background rebuilds.
class MinimalBackend final : public durmalt::testing::NullBackend {
 public:
  int backgrounds = 0;
  void create_background(const Map&, const std::string& sheet) override {
    fuzz::check(sheet == "tiles", "the background is rebuilt from the sheet \"tiles\"");
    ++backgrounds;
  }
};

// An empty binding folder of this process, so that get_config can run.
std::string empty_conf_dir() {
  static const std::string dir = [] {
    const auto path = std::filesystem::temp_directory_path() /
                      ("durmalt_events_fuzzer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

// A stream that drops what is written to it (no buffer), for the start-up line.
std::ostream& no_output() {
  static std::ostream stream(nullptr);
  return stream;
}

class Host final : public durmalt::UserControls {
 public:
  Host() : durmalt::UserControls(empty_conf_dir(), no_output()) {
    register_action("host_op", [this] { ++host_ops; });
  }
  MinimalBackend backend;
  Map map;
  std::optional<std::pair<int, int>> cursor;
  int host_ops = 0;

 protected:
  durmalt::GraphicsBackend& controls_backend() override { return backend; }
  const Map& controls_map() const override { return map; }
  void set_cursor(int x, int y) override {
    fuzz::check(!cursor, "set_cursor runs at most once per event");
    cursor = {x, y};
  }
};

// An int written in decimal that fills the text: an optional '-', then digits. Written apart from
// the library's reader, as the reference the dispatch is held to.
std::optional<int> decimal_int(std::string_view text) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > std::int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  value = negative ? -value : value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::optional<std::pair<int, int>> expected_cursor(std::string_view event) {
  if (!event.starts_with("MOUSEMOTION")) return std::nullopt;
  std::vector<std::string_view> pieces;
  for (std::size_t colon; (colon = event.find(':')) != std::string_view::npos;) {
    pieces.push_back(event.substr(0, colon));
    event.remove_prefix(colon + 1);
  }
  pieces.push_back(event);
  if (pieces.size() != 3) return std::nullopt;
  const auto x = decimal_int(pieces[1]);
  const auto y = decimal_int(pieces[2]);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

durmalt::BindingSet default_bindings() {
  return {{"keydown:up", "scroll_up"},
          {"keydown:down", "scroll_down"},
          {"keydown:left", "scroll_left"},
          {"keydown:right", "scroll_right"},
          {"keydown:h", "host_op"},
          {"keydown:g", "get_config"},
          {"MOUSEMOTION:1:2", "scroll_up"},
          {"keyup:x", "no_such_action"},
          {"QUIT", "host_op"}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view binding_text = input.substr(0, nul);
  std::string_view rest =
      nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);

  // One host for the whole run: every check below is relative to the state before the event,
  // and the binding sets are replaced for each input.
  static Host host;
  durmalt::BindingSet bindings;
  try {
    bindings = durmalt::parse_binding_text(binding_text, "conf/keymap_game.json");
  } catch (const durmalt::LoadError&) {
    bindings = default_bindings();
  }
  host.configs = {{"keymap_game", bindings}};

  std::vector<std::string_view> lines;
  for (std::size_t nl; (nl = rest.find('\n')) != std::string_view::npos;) {
    lines.push_back(rest.substr(0, nl));
    rest.remove_prefix(nl + 1);
  }
  lines.push_back(rest);
  const std::string mapping(lines.front());

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string event(lines[i]);
    const int x0 = host.backend.view_offset_x;
    const int y0 = host.backend.view_offset_y;
    const int backgrounds0 = host.backend.backgrounds;
    const int host_ops0 = host.host_ops;
    host.cursor.reset();

    host.handle_events(mapping, event);

    fuzz::check(host.cursor == expected_cursor(event),
                "the cursor moves exactly for MOUSEMOTION with two decimal ints");
    std::string action;
    if (const auto set = host.configs.find(mapping); set != host.configs.end()) {
      if (const auto it = set->second.find(event); it != set->second.end()) action = it->second;
    }
    int dx = 0;
    int dy = 0;
    if (action == "scroll_up") dy = 10;
    if (action == "scroll_down") dy = -10;
    if (action == "scroll_left") dx = 10;
    if (action == "scroll_right") dx = -10;
    const bool scrolled = dx != 0 || dy != 0;
    fuzz::check(host.backend.view_offset_x == x0 + dx && host.backend.view_offset_y == y0 + dy,
                "only a bound scroll action moves the view, by 10");
    fuzz::check(host.backend.backgrounds == backgrounds0 + (scrolled ? 1 : 0),
                "the background is rebuilt once per scroll and only then");
    fuzz::check(host.host_ops == host_ops0 + (action == "host_op" ? 1 : 0),
                "a host action runs once when its event is bound to it, else never");
    // Keep the offsets far from overflow however long the input: the check above is exact.
    host.backend.view_offset_x = 0;
    host.backend.view_offset_y = 0;
  }
  return 0;
}
