// Key-binding files, binding sets and the dispatch of event strings to actions.
#include "controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errors.h"
#include "fake_backend.h"
#include "graphics_backend.h"

namespace durmalt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

// Records the background rebuilds the controls ask for; draws nothing.
class RecordingBackend final : public testing::NullBackend {
 public:
  // Captures one create_background call: the map by address, the sheet name, and the backend's
  // view offsets at the moment of the call, so a test can tell that the rebuild used the new
  // offsets and not the old ones.
  struct Rebuild {
    const Map* map;
    std::string sheet;
    int view_offset_x;
    int view_offset_y;
  };
  // Appended in call order, one entry per create_background call; the backend never clears it, so
  // its size counts the rebuilds since the Host was made.
  std::vector<Rebuild> rebuilds;

  // Builds nothing; view_offset_x and view_offset_y are the backend's own fields, read at call
  // time.
  void create_background(const Map& map, const std::string& spritesheet_name) override {
    rebuilds.push_back({&map, spritesheet_name, view_offset_x, view_offset_y});
  }
};

// A host like the game engine: owns a backend and a map, records every call it receives in
// `calls`, in order.
class Host final : public UserControls {
 public:
  // The UserControls constructor reads the binding folder, so the start line, the loaded configs
  // and any LoadError all come from here. The "beep" action is added only after the base is built,
  // and it appends to calls. Without an out stream, the text goes to a shared sink that no test
  // reads.
  explicit Host(const std::string& conf_dir, std::ostream& out = null_stream())
      : UserControls(conf_dir, out) {
    register_action("beep", [this] { calls.push_back("beep"); });
  }

  RecordingBackend backend;
  // The map the controls hand to create_background; tests compare its address with Rebuild::map to
  // check that this very object was used.
  Map map = builtin_map();
  std::vector<std::string> calls;
  // Every position set_cursor received, in order. A case that expects no cursor checks that this
  // stays empty.
  std::vector<std::pair<int, int>> cursors;

 protected:
  // The controls reach the backend and the map only through these overrides, so scroll actions
  // land on the recording backend and the Host's map.
  GraphicsBackend& controls_backend() override { return backend; }
  const Map& controls_map() const override { return map; }
  // Records both the position and a "set_cursor" entry in calls, so tests can check where the
  // cursor update falls among the actions.
  void set_cursor(int x, int y) override {
    cursors.emplace_back(x, y);
    calls.push_back("set_cursor");
  }

 private:
  // A function-local static lives until the program ends, so the default argument's reference
  // never dangles. Every Host built without a stream shares it.
  static std::ostream& null_stream() {
    static std::ostringstream sink;
    return sink;
  }
};

// A fresh, empty folder per test, removed afterwards.
class ControlsTest : public ::testing::Test {
 protected:
  // The counter makes each test's folder name unique within the process, and the pid keeps
  // parallel test processes apart. Removing the folder first clears anything an earlier crashed
  // run left under the same name.
  void SetUp() override {
    static int counter = 0;
    dir_ = (fs::temp_directory_path() /
            ("durmalt_controls_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode writes the text byte for byte, so the line and column numbers in the expected
  // parse errors match what was written.
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// The start line is printed before anything is read, and the file's name without ".json" becomes
// the set's name.
TEST_F(ControlsTest, PrintsTheStartLineThenLoads) {
  write("keymap_game.json", R"({"keydown:up": "scroll_up"})");
  std::ostringstream out;
  const Host host(dir(), out);
  EXPECT_EQ(out.str(), "UserControls init\n");
  EXPECT_THAT(
      host.configs,
      ElementsAre(Pair("keymap_game", UnorderedElementsAre(Pair("keydown:up", "scroll_up")))));
}

// A member whose value is "", null or false is left out. For a repeated member the last one wins:
// "keydown:b" ends as scroll_left, and "keydown:c" ends absent because its last value is "". Only
// a lowercase ".json" suffix is read, so SHOUT.JSON, mixed.Json, .bak and .txt are ignored.
// ".json" gives the set named "", "menu.v2.json" loses only its last suffix, and "{}" gives an
// empty set.
TEST_F(ControlsTest, FileAndMemberRules) {
  write("keymap_game.json", R"({"keydown:up": "scroll_up", "keyup:up": "", "QUIT": null,
                                "keydown:a": false, "keydown:b": "beep", "keydown:b": "scroll_left",
                                "keydown:c": "scroll_left", "keydown:c": ""})");
  write("SHOUT.JSON", R"({"keydown:x": "beep"})");
  write("mixed.Json", R"({"keydown:x": "beep"})");
  write("old.json.bak", "not json at all");
  write("notes.txt", "not json at all");
  write(".json", R"({"keydown:e": "beep"})");
  write("menu.v2.json", R"({"keydown:m": "beep"})");
  write("empty.json", "{}");
  const Host host(dir());
  EXPECT_THAT(host.configs,
              UnorderedElementsAre(
                  Pair("keymap_game", UnorderedElementsAre(Pair("keydown:up", "scroll_up"),
                                                           Pair("keydown:b", "scroll_left"))),
                  Pair("", UnorderedElementsAre(Pair("keydown:e", "beep"))),
                  Pair("menu.v2", UnorderedElementsAre(Pair("keydown:m", "beep"))),
                  Pair("empty", IsEmpty())));
}

// An empty folder is not an error; it just yields no sets.
TEST_F(ControlsTest, EmptyFolderGivesNoSets) {
  const Host host(dir());
  EXPECT_THAT(host.configs, IsEmpty());
}

// Each case puts one good file beside the bad one, which shows that one bad file stops the whole
// load. The message is the full path, ": ", then the problem, and e.path() is that same path.
// deep_binding opens a million arrays, well past the 512-level limit the expected message names.
TEST_F(ControlsTest, UnusableBindingFilesStopTheStart) {
  const std::string deep_binding =
      R"({"keydown:up": )" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
  struct Case {
    const char* name;
    const char* file;
    const char* text;  // null: make a folder of that name instead
    std::string problem;
  };
  const Case cases[] = {
      {"folder named like a file", "keys.json", nullptr, "not a regular file"},
      {"not JSON", "keys.json", R"({"keydown:up": })",
       "invalid JSON: parse error at line 1, column 16: syntax error while parsing value - "
       "unexpected '}'; expected '[', '{', or a literal"},
      {"error on a later line", "keys.json", "{\n  \"keydown:up\": \"scroll_up\"\n  \"x\": 1}",
       "invalid JSON: parse error at line 3, column 5: syntax error while parsing object - "
       "unexpected string literal; expected '}'"},
      {"empty file", "keys.json", "",
       "invalid JSON: parse error at line 1, column 1: syntax error while parsing value - "
       "unexpected end of input; expected '[', '{', or a literal"},
      {"top level array", "keys.json", R"(["keydown:up"])",
       "top level is array, not an object of event strings to action names"},
      {"top level string", "keys.json", R"("scroll_up")",
       "top level is string, not an object of event strings to action names"},
      {"number value", "keys.json", R"({"keydown:up": 5})",
       R"(member "keydown:up" is number, not an action name)"},
      {"array value", "keys.json", R"({"keydown:up": ["scroll_up"]})",
       R"(member "keydown:up" is array, not an action name)"},
      {"object value", "keys.json", R"({"a": "beep", "keydown:up": {}})",
       R"(member "keydown:up" is object, not an action name)"},
      {"true value", "keys.json", R"({"keydown:up": true})",
       R"(member "keydown:up" is true, not an action name)"},
      // Found by fuzzing: a number beyond double escaped the reader as another exception.
      {"number beyond double", "keys.json", R"({"a": 1E400})",
       "invalid JSON: number overflow parsing '1E400'"},
      // Found by fuzzing: a member name's line break used to break the message's line.
      {"line break in a member name", "keys.json", R"({"a\nb\"\u0001": 1})",
       R"(member "a\nb\"\x01" is number, not an action name)"},
      {"value nested a million deep", "keys.json", deep_binding.c_str(),
       "JSON nested more than 512 deep (at line 1, column 527)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's files so that only this case's bad entry is present.
    fs::remove_all(dir());
    fs::create_directories(dir());
    write("good.json", R"({"keydown:up": "scroll_up"})");
    // A folder carrying a .json name stands for an entry that is not a regular file.
    if (c.text == nullptr) {
      fs::create_directory(dir() + "/" + c.file);
    } else {
      write(c.file, c.text);
    }
    const std::string path = dir() + "/" + c.file;
    // Construction must throw; reaching the next line is itself the failure.
    try {
      const Host host(dir());
      ADD_FAILURE() << "no LoadError";
    } catch (const LoadError& e) {
      EXPECT_EQ(std::string(e.what()), path + ": " + c.problem);
      EXPECT_EQ(e.path(), path);
    }
  }
}

// With a trailing slash on the folder, the reported path still has a single separator: dir +
// "/keys.json". The "[]" content is there only to make loading fail.
TEST_F(ControlsTest, FolderGivenWithASlashNamesTheFileOnce) {
  write("keys.json", "[]");
  try {
    const Host host(dir() + "/");
    ADD_FAILURE() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.path(), dir() + "/keys.json");
  }
}

// The start line is written before the folder is opened, so it appears even though construction
// throws. The message ends with the system's error text in brackets.
TEST_F(ControlsTest, MissingFolderStopsTheStartAfterTheStartLine) {
  const std::string missing = dir() + "/nowhere";
  std::ostringstream out;
  try {
    const Host host(missing, out);
    ADD_FAILURE() << "no LoadError";
  } catch (const LoadError& e) {
    EXPECT_EQ(std::string(e.what()), missing + ": cannot open folder (No such file or directory)");
  }
  EXPECT_EQ(out.str(), "UserControls init\n");
}

// dx and dy are how far each action moves the offsets; for example, scroll_up adds 10 to y and
// scroll_left adds 10 to x. The 400 and 200 are the offsets of a fresh Host. The rebuild must use
// the Host's own map and the sheet "tiles".
TEST_F(ControlsTest, ScrollActionsMoveTheViewAndRebuildTheBackground) {
  struct Case {
    const char* action;
    int dx, dy;
  };
  const Case cases[] = {{"scroll_up", 0, 10},
                        {"scroll_down", 0, -10},
                        {"scroll_left", 10, 0},
                        {"scroll_right", -10, 0}};
  write("keymap_game.json", R"({"keydown:up": "scroll_up", "keydown:down": "scroll_down",
                                "keydown:left": "scroll_left", "keydown:right": "scroll_right"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // A new Host per case, so the offsets and the rebuild list start fresh.
    Host host(dir());
    // c.action + 7 skips "scroll_", so "scroll_up" becomes "keydown:up".
    const std::string key = std::string("keydown:") + (c.action + 7);
    host.handle_events("keymap_game", key);
    EXPECT_EQ(host.backend.view_offset_x, 400 + c.dx);
    EXPECT_EQ(host.backend.view_offset_y, 200 + c.dy);
    ASSERT_EQ(host.backend.rebuilds.size(), 1u);
    EXPECT_EQ(host.backend.rebuilds[0].map, &host.map);
    EXPECT_EQ(host.backend.rebuilds[0].sheet, "tiles");
    // The background is rebuilt at the new offsets.
    EXPECT_EQ(host.backend.rebuilds[0].view_offset_x, 400 + c.dx);
    EXPECT_EQ(host.backend.rebuilds[0].view_offset_y, 200 + c.dy);
  }
}

// The keyup has no binding, so the offset stays at 200. Each of the twenty keydowns adds 10 and
// rebuilds once: 200 + 20 × 10 = 400, with 20 rebuilds.
TEST_F(ControlsTest, EveryRepeatScrollsAgainAndReleaseDoesNothing) {
  write("keymap_game.json", R"({"keydown:up": "scroll_up"})");
  Host host(dir());
  host.handle_events("keymap_game", "keyup:up");
  EXPECT_EQ(host.backend.view_offset_y, 200);
  for (int i = 0; i < 20; ++i) host.handle_events("keymap_game", "keydown:up");
  EXPECT_EQ(host.backend.view_offset_y, 400);
  EXPECT_EQ(host.backend.view_offset_x, 400);
  EXPECT_EQ(host.backend.rebuilds.size(), 20u);
}

// set_cursor runs only when the string begins with "MOUSEMOTION" in that case and has exactly two
// colon-separated fields, each an optional minus sign and decimal digits that fit an int. "-0"
// reads as 0, and int's limits pass while 2147483648 fails. There is no binding file here, so the
// unknown set shows that the cursor path runs without one.
TEST_F(ControlsTest, MouseMotionCallsSetCursorOnlyForTwoDecimalIntegers) {
  struct Case {
    const char* event;
    std::optional<std::pair<int, int>> cursor;
  };
  const Case cases[] = {
      {"MOUSEMOTION:466:266", std::pair{466, 266}},
      {"MOUSEMOTION:-3:15", std::pair{-3, 15}},
      {"MOUSEMOTION:0:-0", std::pair{0, 0}},
      {"MOUSEMOTION:-2147483648:2147483647", std::pair{-2147483648, 2147483647}},
      {"MOUSEMOTION:1:2:3", std::nullopt},
      {"MOUSEMOTION:1", std::nullopt},
      {"MOUSEMOTION", std::nullopt},
      {"MOUSEMOTION::", std::nullopt},
      {"MOUSEMOTION:1a:2", std::nullopt},
      {"MOUSEMOTION:1:2b", std::nullopt},
      {"MOUSEMOTION:1.5:2", std::nullopt},
      {"MOUSEMOTION:+1:2", std::nullopt},
      {"MOUSEMOTION: 1:2", std::nullopt},
      {"MOUSEMOTION:0x10:2", std::nullopt},
      {"MOUSEMOTION:2147483648:0", std::nullopt},
      {"MOUSEMOTION:99999999999999999999:1", std::nullopt},
      {"mousemotion:1:2", std::nullopt},
      {"keydown:MOUSEMOTION:1:2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    Host host(dir());
    host.handle_events("keymap_game", c.event);
    if (c.cursor) {
      EXPECT_THAT(host.cursors, ElementsAre(*c.cursor));
    } else {
      EXPECT_THAT(host.cursors, IsEmpty());
    }
  }
}

// Any well-formed motion sets the cursor first. Then the whole string is looked up as a binding,
// so only the exact coordinates 466:266 also beep, after set_cursor.
TEST_F(ControlsTest, TheWholeStringIsLookedUpAfterTheCursorIsSet) {
  write("keymap_game.json", R"({"MOUSEMOTION:466:266": "beep", "QUIT": "beep"})");
  Host host(dir());
  host.handle_events("keymap_game", "MOUSEMOTION:466:267");
  EXPECT_THAT(host.calls, ElementsAre("set_cursor"));
  host.calls.clear();
  host.handle_events("keymap_game", "MOUSEMOTION:466:266");
  EXPECT_THAT(host.calls, ElementsAre("set_cursor", "beep"));
  host.calls.clear();
  host.handle_events("keymap_game", "QUIT");
  EXPECT_THAT(host.calls, ElementsAre("beep"));
}

// None of these reach an action or move the view; because lookup is exact, case and a trailing
// space both count. The final press shows that "keydown:b" itself works, so the silence above is
// not caused by a broken set.
TEST_F(ControlsTest, UnknownSetEventOrActionDoesNothing) {
  write("keymap_game.json", R"({"keydown:up": "no_such_action", "keydown:b": "beep"})");
  Host host(dir());
  host.handle_events("keymap_game", "keydown:up");       // unknown action
  host.handle_events("keymap_game", "keydown:x");        // unknown event
  host.handle_events("keymap_menu", "keydown:b");        // unknown set
  host.handle_events("keymap_game", "KEYDOWN:B");        // lookup is exact
  host.handle_events("keymap_game", "keydown:b ");       // lookup is exact
  host.handle_events("keymap_menu", "MOUSEMOTION:1:2");  // set_cursor still runs
  EXPECT_THAT(host.calls, ElementsAre("set_cursor"));
  EXPECT_EQ(host.backend.view_offset_x, 400);
  EXPECT_EQ(host.backend.view_offset_y, 200);
  EXPECT_THAT(host.backend.rebuilds, IsEmpty());
  host.handle_events("keymap_game", "keydown:b");
  EXPECT_THAT(host.calls, ElementsAre("set_cursor", "beep"));
}

// Built-in actions such as scroll_up and get_config exist from the start, and registering an
// existing name replaces it. Here the action replaces itself while it runs: the first press adds
// 1, and the second runs the replacement and adds 100, for 101.
TEST_F(ControlsTest, HostActionsCanBeAddedAndReplaced) {
  write("keymap_game.json", R"({"keydown:r": "reload_all"})");
  Host host(dir());
  EXPECT_FALSE(host.has_action("reload_all"));
  EXPECT_TRUE(host.has_action("scroll_up"));
  EXPECT_TRUE(host.has_action("get_config"));
  int runs = 0;
  host.register_action("reload_all", [&] {
    ++runs;
    // Replacing the running action must not destroy it under its own feet.
    host.register_action("reload_all", [&] { runs += 100; });
  });
  host.handle_events("keymap_game", "keydown:r");
  EXPECT_EQ(runs, 1);
  host.handle_events("keymap_game", "keydown:r");
  EXPECT_EQ(runs, 101);
}

// get_config returns a fresh read of the folder (two sets now), but running it as a bound action
// leaves configs unchanged, so "keydown:up" keeps its first binding.
TEST_F(ControlsTest, GetConfigRereadsButLeavesTheLoadedSets) {
  write("keymap_game.json", R"({"keydown:g": "get_config", "keydown:up": "scroll_up"})");
  Host host(dir());
  const BindingConfigs before = host.configs;

  write("keymap_game.json", R"({"keydown:g": "get_config", "keydown:up": "scroll_down"})");
  write("extra.json", R"({"keydown:e": "beep"})");
  EXPECT_EQ(host.get_config().size(), 2u);  // get_config itself sees the new files
  host.handle_events("keymap_game", "keydown:g");
  EXPECT_EQ(host.configs, before);
}

// During the get_config action, a bad file is reported on std::cerr as "path: problem" on one
// line, and handling goes on without throwing. cerr's buffer is swapped to capture this and
// restored right after, before the checks run.
TEST_F(ControlsTest, GetConfigActionReportsABrokenFileOnOneLineAndGoesOn) {
  write("keymap_game.json", R"({"keydown:g": "get_config", "keydown:up": "scroll_up"})");
  Host host(dir());
  const BindingConfigs before = host.configs;
  write("broken.json", R"({"keydown:x": 7})");

  std::ostringstream captured;
  std::streambuf* const old = std::cerr.rdbuf(captured.rdbuf());
  host.handle_events("keymap_game", "keydown:g");
  std::cerr.rdbuf(old);

  EXPECT_EQ(captured.str(),
            dir() + "/broken.json: member \"keydown:x\" is number, not an action name\n");
  EXPECT_EQ(host.configs, before);
  host.handle_events("keymap_game", "keydown:up");  // the loaded bindings still work
  // The unchanged bindings still scroll: 200 + 10 = 210.
  EXPECT_EQ(host.backend.view_offset_y, 210);
}

// One line per binding whose action is not registered, and the count is returned. The lines come
// in event-string order, so "keydown:a" precedes "keydown:z" although it is written after it.
// menu.json's "beep" is known and not reported. Once both actions are registered, the count is 0
// and nothing is written.
TEST_F(ControlsTest, ReportsBindingsThatReachNoAction) {
  write("keymap_game.json",
        R"({"keydown:up": "scroll_up", "keydown:z": "fly", "keydown:a": "dance"})");
  write("menu.json", R"({"keydown:b": "beep"})");
  Host host(dir());
  std::ostringstream err;
  EXPECT_EQ(host.report_unknown_actions(err), 2);
  EXPECT_EQ(err.str(),
            dir() +
                "/keymap_game.json: \"keydown:a\" is bound to \"dance\", which is no action; "
                "it does nothing\n" +
                dir() +
                "/keymap_game.json: \"keydown:z\" is bound to \"fly\", which is no "
                "action; it does nothing\n");
  host.register_action("fly", [] {});
  host.register_action("dance", [] {});
  std::ostringstream none;
  EXPECT_EQ(host.report_unknown_actions(none), 0);
  EXPECT_EQ(none.str(), "");
}

// The file name's line break is written as backslash-n, so each warning stays on a single line.
TEST_F(ControlsTest, AFileNameWithALineBreakStaysOnTheWarningsLine) {
  write("key\nmap.json", R"({"keydown:z": "fly"})");
  Host host(dir());
  std::ostringstream err;
  EXPECT_EQ(host.report_unknown_actions(err), 1);
  EXPECT_EQ(err.str(), dir() +
                           "/key\\nmap.json: \"keydown:z\" is bound to \"fly\", which is no "
                           "action; it does nothing\n");
}

}  // namespace
// Each event whose key, button or wheel part names nothing gets its own line, even when its action
// exists ("keydown:uup" → scroll_up). These lines mix in event order with the unknown-action line,
// and the count of 4 covers three bad names and "fly".
TEST_F(ControlsTest, UnknownKeyAndButtonNamesAreReportedOnOneLineEach) {
  write("keymap_game.json", R"({"keydown:up": "scroll_up", "keydown:uup": "scroll_up",
                                "mousedown:left": "beep", "mousedown:middel": "beep",
                                "wheel:up": "beep", "wheel:sideways": "beep",
                                "keydown:z": "fly"})");
  Host host(dir());
  std::ostringstream err;
  EXPECT_EQ(host.report_unknown_actions(err), 4);
  const std::string file = dir() + "/keymap_game.json: ";
  EXPECT_EQ(err.str(),
            file +
                "\"keydown:uup\" names no key, mouse button or wheel direction; it does "
                "nothing\n" +
                file + "\"keydown:z\" is bound to \"fly\", which is no action; it does nothing\n" +
                file + "\"mousedown:middel\" names no key, mouse button or wheel direction; " +
                "it does nothing\n" + file +
                "\"wheel:sideways\" names no key, mouse button or wheel direction; it does "
                "nothing\n");
}

// Typed events become the same strings the files bind. Key "up" pressed scrolls to 210, and wheel
// y of -1 reaches "wheel:down", which scrolls back to 200. The left press beeps, the unbound left
// release does nothing and the right release beeps. The text event has no binding, motion sets the
// cursor to (7, 9), and the close request reaches "QUIT".
TEST_F(ControlsTest, TypedEventsReachTheirBindingsButtonsAndWheelIncluded) {
  write("keymap_game.json", R"({"keydown:up": "scroll_up", "mousedown:left": "beep",
                                "mouseup:right": "beep", "wheel:down": "scroll_down",
                                "QUIT": "beep"})");
  Host host(dir());
  host.handle_input("keymap_game", KeyEvent{true, "up", 82, {}, false});
  EXPECT_EQ(host.backend.view_offset_y, 210);
  host.handle_input("keymap_game", WheelEvent{0.0f, -1.0f, {5, 5}});
  EXPECT_EQ(host.backend.view_offset_y, 200);
  host.handle_input("keymap_game", MouseButtonEvent{true, MouseButton::left, {1, 2}, 1});
  host.handle_input("keymap_game", MouseButtonEvent{false, MouseButton::left, {1, 2}, 1});
  host.handle_input("keymap_game", MouseButtonEvent{false, MouseButton::right, {1, 2}, 1});
  host.handle_input("keymap_game", TextEvent{"q"});
  host.handle_input("keymap_game", MouseMotionEvent{{7, 9}});
  host.handle_input("keymap_game", CloseRequestEvent{});
  EXPECT_EQ(host.calls, (std::vector<std::string>{"beep", "beep", "set_cursor", "beep"}));
  EXPECT_EQ(host.cursors, (std::vector<std::pair<int, int>>{{7, 9}}));
}

}  // namespace durmalt
