// The real engine_demo against broken deployments: one row a case, each run in a working folder
// of its own made from copies of the source tree's conf/ and assets/ with one thing broken.
// Every row: the program ends by itself (no crash, no hang, no sanitizer report), with the
// documented exit status, and a broken file gives exactly one line on stderr that names it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSource = DURMALT_SOURCE_DIR;
const fs::path kDemo = fs::path(DURMALT_BINARY_DIR) / "engine_demo" / "engine_demo";

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char* const kAtlas = "assets/tiles/landscapeTiles_sheet.xml";
const char* const kFrames = "assets/KnightBasic/Idle/knight_idle_dir1.json";

// The demo's atlas with its first SubTexture's attribute `attribute` set to `value` (or removed
// when `value` is null).
std::string atlas_with(const fs::path& root, const std::string& attribute, const char* value) {
  std::string xml = read(root / kAtlas);
  const auto element = xml.find("<SubTexture");
  const auto at = xml.find(" " + attribute + "=\"", element);
  const auto end = xml.find('"', at + attribute.size() + 3);
  if (element == std::string::npos || at == std::string::npos) return "";
  const std::string replacement = value ? " " + attribute + "=\"" + value + "\"" : "";
  return xml.replace(at, end + 1 - at, replacement);
}

struct Row {
  const char* name;
  std::function<void(const fs::path& root)> damage;
  int status;           // expected exit status
  std::string file;     // the file the one stderr line names; empty: stderr stays empty
  std::string problem;  // text the line holds after "<file>: "
};

const Row kRows[] = {
    // Binding files.
    {"binding file invalid JSON",
     [](const fs::path& r) { write(r / "conf/keymap_game.json", "{\"keydown:up\": }"); }, 1,
     "conf/keymap_game.json", "invalid JSON: parse error at line 1, column 16"},
    {"binding file array at top level",
     [](const fs::path& r) { write(r / "conf/keymap_game.json", "[\"keydown:up\"]"); }, 1,
     "conf/keymap_game.json", "top level is array, not an object of event strings to action names"},
    {"binding file number value",
     [](const fs::path& r) { write(r / "conf/keymap_game.json", "{\"keydown:up\": 5}"); }, 1,
     "conf/keymap_game.json", "member \"keydown:up\" is number, not an action name"},
    {"binding to an unknown action is a warning",
     [](const fs::path& r) { write(r / "conf/keymap_game.json", "{\"keydown:up\": \"fly\"}"); }, 0,
     "conf/keymap_game.json",
     "\"keydown:up\" is bound to \"fly\", which is no action; it does nothing"},
    {"folder named like a binding file",
     [](const fs::path& r) { fs::create_directory(r / "conf/menu.json"); }, 1, "conf/menu.json",
     "not a regular file"},
    {"no conf folder", [](const fs::path& r) { fs::remove_all(r / "conf"); }, 1, "conf",
     "cannot open folder"},
    // The font.
    {"font missing", [](const fs::path& r) { fs::remove(r / "assets/decterm.ttf"); }, 1,
     "assets/decterm.ttf", "no such file"},
    {"font not a font", [](const fs::path& r) { write(r / "assets/decterm.ttf", "not a font\n"); },
     1, "assets/decterm.ttf", "cannot open the font"},
    // The tile sheet and its atlas.
    {"tile sheet image missing",
     [](const fs::path& r) { fs::remove(r / "assets/tiles/landscapeTiles_sheet.png"); }, 1,
     "assets/tiles/landscapeTiles_sheet.png", "no such file"},
    {"tile sheet not an image",
     [](const fs::path& r) { write(r / "assets/tiles/landscapeTiles_sheet.png", "GIF? no\n"); }, 1,
     "assets/tiles/landscapeTiles_sheet.png", "cannot load the image"},
    {"atlas not XML", [](const fs::path& r) { write(r / kAtlas, "{\"SubTexture\": []}"); }, 1,
     kAtlas, "not well-formed XML"},
    {"atlas entry lacking an attribute",
     [](const fs::path& r) { write(r / kAtlas, atlas_with(r, "height", nullptr)); }, 1, kAtlas,
     "has no \"height\""},
    {"atlas coordinate not an integer",
     [](const fs::path& r) { write(r / kAtlas, atlas_with(r, "x", "12px")); }, 1, kAtlas,
     "\"x\" is not an integer: \"12px\""},
    {"atlas width near 2^31",
     [](const fs::path& r) {
       write(r / kAtlas, atlas_with(r, "width", "2147483600"));
       write(r / kAtlas, atlas_with(r, "x", "100"));
     },
     1, kAtlas, "reaches beyond pixel 2147483647"},
    // A tile of width or height 0 or less is valid data: it draws nothing.
    {"atlas negative size",
     [](const fs::path& r) { write(r / kAtlas, atlas_with(r, "height", "-99")); }, 0, "", ""},
    {"atlas zero size", [](const fs::path& r) { write(r / kAtlas, atlas_with(r, "width", "0")); },
     0, "", ""},
    // The knight's frame lists.
    {"frame list invalid", [](const fs::path& r) { write(r / kFrames, "{\"frames\": [}"); }, 1,
     kFrames, "invalid JSON"},
    {"frame list with empty frames",
     [](const fs::path& r) { write(r / kFrames, "{\"frames\": []}"); }, 1, kFrames,
     "\"frames\" is empty"},
    {"frame lacking w",
     [](const fs::path& r) {
       write(r / kFrames, R"({"frames": [{"frame": {"x": 0, "y": 0, "h": 132}}]})");
     },
     1, kFrames, "frames[0].frame has no \"w\""},
    {"frame list's PNG missing",
     [](const fs::path& r) { fs::remove(r / "assets/KnightBasic/Idle/knight_idle_dir1.png"); }, 1,
     "assets/KnightBasic/Idle/knight_idle_dir1.png", "no such file"},
    {"plain and hidden files in assets/KnightBasic are skipped",
     [](const fs::path& r) {
       write(r / "assets/KnightBasic/README.txt", "notes\n");
       write(r / "assets/KnightBasic/.hidden", "");
       write(r / "assets/KnightBasic/stray.json", "{\"frames\": []}");
       write(r / "assets/KnightBasic/.DS_Store", "\x00\x01");
     },
     0, "", ""},
    {"assets/KnightBasic missing",
     [](const fs::path& r) { fs::remove_all(r / "assets/KnightBasic"); }, 1, "assets/KnightBasic",
     "no such folder"},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Runs `program` (with `args`) for two frames in `root` and checks what every row promises: it
// ends by itself with `status`, prints the start line, no sanitizer report, and either nothing on
// stderr (`file` empty) or exactly one line "<file>: ..." holding `problem`.
void expect_outcome(const fs::path& root, const fs::path& program, const std::string& args,
                    int status, const std::string& file, const std::string& problem) {
  ASSERT_TRUE(fs::exists(program)) << program;
  // Two frames are enough to show that a good start runs; a broken one never gets that far.
  const std::string command = "cd '" + root.string() + "' && XDG_RUNTIME_DIR='" +
                              (root / "xdg").string() + "' timeout -k 10 120 '" + program.string() +
                              "' " + args + " --frames 2 >stdout.txt 2>stderr.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "killed by a signal";
  const int exit_status = WEXITSTATUS(raw);
  const std::string err = read(root / "stderr.txt");
  const std::string out = read(root / "stdout.txt");
  ASSERT_NE(exit_status, 124) << "did not end within 120 s";

  EXPECT_EQ(exit_status, status) << "stderr: " << err;
  EXPECT_EQ(out.rfind("UserControls init\n", 0), 0u) << "the start line comes first: " << out;
  for (const char* report : {"Sanitizer", "runtime error:", "LeakSanitizer"}) {
    EXPECT_EQ(err.find(report), std::string::npos) << err;
  }
  const std::vector<std::string> lines = lines_of(err);
  if (file.empty()) {
    EXPECT_TRUE(lines.empty()) << err;
    return;
  }
  ASSERT_EQ(lines.size(), 1u) << err;
  const std::string prefix = file + ": ";
  EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(problem, prefix.size()), std::string::npos)
      << lines[0] << "\nexpected: " << problem;
}

// A working folder of its own with copies of the source tree's conf/ and assets/, and the
// example's course map.
fs::path make_root(const std::string& tag) {
  const fs::path root = fs::temp_directory_path() /
                        ("durmalt_bad_deployment_" + std::to_string(::getpid()) + "_" + tag);
  fs::remove_all(root);
  fs::create_directories(root / "xdg");
  fs::permissions(root / "xdg", fs::perms::owner_all);
  fs::copy(kSource / "conf", root / "conf", fs::copy_options::recursive);
  fs::copy(kSource / "assets", root / "assets", fs::copy_options::recursive);
  fs::create_directories(root / "examples/grid_explorer");
  fs::copy_file(kSource / "examples/grid_explorer/course.tmx",
                root / "examples/grid_explorer/course.tmx");
  return root;
}

class BadDeployment : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    root_ = make_root(std::to_string(reinterpret_cast<std::uintptr_t>(&GetParam())));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_P(BadDeployment, EndsWithTheDocumentedStatusAndOneLineNamingTheFile) {
  const Row& row = GetParam();
  row.damage(root_);
  expect_outcome(root_, kDemo, "", row.status, row.file, row.problem);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadDeployment, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// ---- the binary assets, in both programs and both backends ----

struct Program {
  const char* name;
  fs::path path;
  const char* args;
};

const Program kPrograms[] = {
    {"demo_sdl2", kDemo, ""},
    {"demo_opengl", kDemo, "--opengl"},
    {"grid_explorer", fs::path(DURMALT_BINARY_DIR) / "examples" / "grid_explorer" / "grid_explorer",
     ""},
};

void PrintTo(const Program& program, std::ostream* os) { *os << program.name; }

const char* const kFont = "assets/decterm.ttf";
const char* const kSheet = "assets/tiles/landscapeTiles_sheet.png";
const char* const kKnightImage = "assets/KnightBasic/Idle/knight_idle_dir1.png";

// `file` replaced by a folder, a FIFO or a link to an endless device.
void make_folder(const fs::path& file) {
  fs::remove(file);
  fs::create_directory(file);
}
void make_fifo(const fs::path& file) {
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}
void make_endless(const fs::path& file) {
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
}

// A PNG file that holds only the header of a 20000 x 20000 image: refused from the header.
std::string huge_png_header() {
  return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 29) +
         std::string(4, '\0');
}

const Row kAssetRows[] = {
    {"font a folder", [](const fs::path& r) { make_folder(r / kFont); }, 1, kFont,
     "not a regular file"},
    {"font a FIFO", [](const fs::path& r) { make_fifo(r / kFont); }, 1, kFont,
     "not a regular file"},
    {"font a link to an endless device", [](const fs::path& r) { make_endless(r / kFont); }, 1,
     kFont, "not a regular file"},
    {"font missing", [](const fs::path& r) { fs::remove(r / kFont); }, 1, kFont, "no such file"},
    {"tile sheet a folder", [](const fs::path& r) { make_folder(r / kSheet); }, 1, kSheet,
     "not a regular file"},
    {"tile sheet a FIFO", [](const fs::path& r) { make_fifo(r / kSheet); }, 1, kSheet,
     "not a regular file"},
    {"knight image a link to an endless device",
     [](const fs::path& r) { make_endless(r / kKnightImage); }, 1, kKnightImage,
     "not a regular file"},
    {"tile sheet truncated",
     [](const fs::path& r) {
       const std::string png = read(r / kSheet);
       write(r / kSheet, png.substr(0, png.size() / 2));
     },
     1, kSheet, "cannot load the image"},
    {"tile sheet of 20000 x 20000 pixels",
     [](const fs::path& r) { write(r / kSheet, huge_png_header()); }, 1, kSheet,
     "the image is 20000 x 20000 pixels, larger than the renderer's limit of "},
    {"tile outside the image is a warning",
     [](const fs::path& r) { write(r / kAtlas, atlas_with(r, "x", "390")); }, 0, kAtlas,
     "reaches outside the sheet's 400 x 266 image"},
    {"frame square outside the image is a warning",
     [](const fs::path& r) {
       write(r / kFrames, R"({"frames": [{"frame": {"x": 5000, "y": 0, "w": 132, "h": 132}}]})");
     },
     0, kFrames, "the square of frames[0], 132 x 132 at (5000, 0), reaches outside"},
    {"frame of negative size draws nothing",
     [](const fs::path& r) {
       write(r / kFrames, R"({"frames": [{"frame": {"x": 0, "y": 0, "w": -132, "h": 0}}]})");
     },
     0, "", ""},
};

class BadAsset : public ::testing::TestWithParam<std::tuple<Program, Row>> {
 protected:
  void SetUp() override {
    root_ = make_root(std::string(std::get<0>(GetParam()).name) + "_" +
                      std::to_string(reinterpret_cast<std::uintptr_t>(&std::get<1>(GetParam()))));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

TEST_P(BadAsset, EndsByItselfWithOneLineNamingTheFile) {
  const auto& [program, row] = GetParam();
  row.damage(root_);
  // grid_explorer reads its course map first, and the course names the tile sheet: a sheet that
  // is not a regular file is reported against the course.
  if (std::string(program.name) == "grid_explorer" && row.file == kSheet &&
      row.problem == "not a regular file") {
    expect_outcome(root_, program.path, program.args, 1, "examples/grid_explorer/course.tmx",
                   "image \"" + std::string(kSheet) + "\" is not a regular file");
    return;
  }
  expect_outcome(root_, program.path, program.args, row.status, row.file, row.problem);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadAsset,
                         ::testing::Combine(::testing::ValuesIn(kPrograms),
                                            ::testing::ValuesIn(kAssetRows)),
                         [](const ::testing::TestParamInfo<std::tuple<Program, Row>>& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param).name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
