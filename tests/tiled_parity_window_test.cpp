// durmalt_render against Tiled's own renderer: every test map (tests/maps) and the guide's map
// (assets/maps) drawn by `tmxrasterizer --no-smoothing` at test time and by durmalt_render, with
// SDL2's software renderer and with --opengl (which needs the test run's X display), at several
// scales, animation times and layer choices; then the same maps exported to JSON by `tiled
// --export-map json` and drawn again. Two pictures agree when they have one size and at least
// 99.5% of their pixels lie within 3 levels per channel, composited over black and over white.
// On a difference the test keeps both pictures and a difference picture beside them, in the
// build folder, and names them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "image_compare.h"

namespace {

namespace fs = std::filesystem;
using durmalt::testing::compare_images;
using durmalt::testing::RgbaImage;

const fs::path kMaps = fs::path(DURMALT_SOURCE_DIR) / "tests" / "maps";
const fs::path kAssets = fs::path(DURMALT_SOURCE_DIR) / "assets";
const fs::path kWork = fs::path(DURMALT_BINARY_DIR) / "tests" / "tiled_parity";

constexpr int kTolerance = 3;             // levels per channel
constexpr double kRequiredMatch = 0.995;  // of all pixels
// A reference picture this sparse could not tell a blank drawing from a right one.
constexpr double kMinimumCoverage = 0.05;

// The renderer under test: the built durmalt_render, or another program with its command line
// named by DURMALT_PARITY_RENDERER (to try the harness itself against a stand-in).
std::string renderer() {
  const char* other = std::getenv("DURMALT_PARITY_RENDERER");
  return other && *other ? other : DURMALT_RENDER_PROGRAM;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

std::optional<fs::path> on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::stringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

// A program that ran to its end with status 0, or what went wrong.
struct RunResult {
  bool ok = false;
  std::string failure;  // when not ok: the command, how it ended and what it wrote
};

// Runs `args` (the program found on PATH or named by its path) in the folder `dir` through
// env(1), with the environment changes `env` ("NAME=value" sets, "-u NAME" unsets).
RunResult run(const std::vector<std::string>& args, const fs::path& dir,
              const std::vector<std::string>& env = {}) {
  static const std::optional<fs::path> env_program = on_path("env");
  if (!env_program) return {false, "env not found on PATH"};
  std::vector<std::string> all;
  for (const std::string& e : env) {
    if (e.rfind("-u ", 0) == 0) {
      all.push_back("-u");
      all.push_back(e.substr(3));
    } else {
      all.push_back(e);
    }
  }
  all.insert(all.end(), args.begin(), args.end());
  durmalt::testing::ChildProcess child(env_program->string(), all, dir.string());
  const std::optional<int> status = child.wait_exit(std::chrono::seconds(120));
  if (status == 0) return {true, {}};
  const std::string how = status            ? "exit status " + std::to_string(*status)
                          : child.running() ? "still running after 120 s, killed"
                                            : "ended by a signal";
  return {false, joined(args) + " (in " + dir.string() + "): " + how + "\n" + child.err_text() +
                     child.out_text()};
}

// ---- the cases ----

// One way of drawing a map: the options both renderers get (beyond tmxrasterizer's
// --no-smoothing and durmalt_render's --opengl).
struct Variant {
  std::string label;
  std::vector<std::string> options;
};

struct MapCase {
  const char* name;                  // the map, tests/maps/<name>.tmx
  const char* reference;             // the map tmxrasterizer draws instead, when not the same
  std::vector<std::string> options;  // for every variant of this map
  std::vector<Variant> extra;        // beyond the three scales
  const char* json;       // a JSON twin committed beside the map, drawn instead of an export
  bool disabled = false;  // durmalt_render does not draw it as Tiled does yet (see the case)
  // The map is assets/maps/<name>.tmx, whose tilesets lie in assets/tiles and assets/props,
  // instead of one of tests/maps.
  bool in_assets = false;
};

// Names the case in test output.
void PrintTo(const MapCase& m, std::ostream* os) { *os << m.name; }

std::vector<Variant> scales() {
  return {{"scale1", {}}, {"scale0.5", {"--scale", "0.5"}}, {"scale2", {"--scale", "2"}}};
}

// The camera's smallest and largest zoom, on the maps whose tiles are flipped, offset, taller
// or narrower than a cell.
std::vector<Variant> zoom_limits() {
  return {{"scale0.25", {"--scale", "0.25"}}, {"scale4", {"--scale", "4"}}};
}

const std::vector<MapCase>& map_cases() {
  static const std::vector<MapCase> cases{
      {"sheet", nullptr, {}, zoom_limits(), nullptr},
      {"encodings", nullptr, {}, {}, nullptr},
      {"layers",
       nullptr,
       {},
       {{"ignore_visibility", {"--ignore-visibility"}},
        {"hide_two", {"--hide-layer", "faded", "--hide-layer", "outer"}},
        {"show_two", {"--show-layer", "ground", "--show-layer", "inner_tiles"}}},
       nullptr},
      // Tiled draws the outlines of shapes; durmalt leaves shapes to the game.
      {"objects", nullptr, {"--hide-layer", "shapes"}, {}, nullptr},
      {"props", nullptr, {}, {zoom_limits()[1]}, nullptr},
      // Tile objects turned by quarter, eighth, odd and fractional angles, mirrored, stretched.
      {"turned", nullptr, {}, {}, nullptr},
      // Around the ends of frames (50 ms, 100 ms: the blink's; 100 ms, 250 ms: the fire's),
      // where Tiled still shows the frame that ends.
      {"anim",
       nullptr,
       {},
       {{"at49ms", {"--advance-animations", "49"}},
        {"at50ms", {"--advance-animations", "50"}},
        {"at51ms", {"--advance-animations", "51"}},
        {"at100ms", {"--advance-animations", "100"}},
        {"at120ms", {"--advance-animations", "120"}},
        {"at150ms", {"--advance-animations", "150"}},
        {"at250ms", {"--advance-animations", "250"}},
        {"at300ms", {"--advance-animations", "300"}},
        {"at1300ms_scale2", {"--advance-animations", "1300", "--scale", "2"}}},
       nullptr},
      // Framed as Tiled frames an infinite map (see picture_bounds): some cells fall outside.
      // --size fits the frame of blocks (768 x 384) into 300 x 300: a scale of 0.390625.
      {"infinite", nullptr, {}, {{"size300", {"--size", "300"}}}, nullptr},
      // Staggered maps along both axes with either index shifted, odd and even sizes (the
      // rows' map of 33 x 17 cells, which Tiled draws as 32 x 16), tiles taller and narrower
      // than a cell with a tile offset, a shifted layer and tile objects; an infinite one
      // framed as Tiled frames it.
      {"stagger_rows_odd", nullptr, {}, {}, nullptr},
      {"stagger_rows_even", nullptr, {}, {}, nullptr},
      // --size fits the grid (96 x 104) into 100 x 100: a scale of 100 / 104.
      {"stagger_columns_odd", nullptr, {}, {{"size100", {"--size", "100"}}}, nullptr},
      {"stagger_columns_even", nullptr, {}, {}, nullptr},
      {"stagger_infinite", nullptr, {}, {}, nullptr},
      // Tiled 1.8 reads no sub-rectangles of collection tiles: its picture comes from the twin
      // whose pieces are pictures of their own.
      {"pieces", "pieces_whole", {}, {}, "pieces.tmj"},
      // Image layers (repeated, hidden, in groups) and tints on every kind of layer and on
      // nested groups; the names choose image layers too, whatever their letters' case.
      {"backdrops",
       nullptr,
       {},
       {{"ignore_visibility_no_sky", {"--ignore-visibility", "--hide-layer", "SKY"}},
        // The layers' offsets widen the picture beyond the 100 x 100 its grid is fitted into.
        {"size100", {"--size", "100"}}},
       nullptr},
      // The guide's map, of the art's tilesets (blocks and props moved down by half a cell).
      // Tiled draws the point objects of the knight's and villagers' starts; durmalt leaves
      // them to the game.
      {"guide", nullptr, {"--hide-layer", "markers"}, {}, nullptr, false, true},
  };
  return cases;
}

// ---- the fixture ----

class TiledParity : public ::testing::TestWithParam<MapCase> {
 protected:
  void SetUp() override {
    if (!on_path("tmxrasterizer") || !on_path("tiled")) {
      if (in_ci()) FAIL() << "tmxrasterizer or tiled not found (package tiled)";
      GTEST_SKIP() << "tmxrasterizer or tiled not found (package tiled)";
    }
    // A copy of the maps per case: exports land beside them, and cases may run at once.
    std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    std::replace(suite.begin(), suite.end(), '/', '_');
    dir_ = kWork / (suite + "_" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (GetParam().in_assets) {
      fs::create_directories(dir_ / "assets");
      for (const char* folder : {"maps", "tiles", "props"})
        fs::copy(kAssets / folder, dir_ / "assets" / folder, fs::copy_options::recursive);
      maps_ = dir_ / "assets" / "maps";
    } else {
      fs::copy(kMaps, dir_ / "maps", fs::copy_options::recursive);
      maps_ = dir_ / "maps";
    }
    fs::create_directories(dir_ / "out");
  }

  const fs::path& maps() const { return maps_; }
  fs::path out(const std::string& file) const { return dir_ / "out" / file; }

  // tmxrasterizer's picture of `map` with `options`, drawn once per case and options.
  const RgbaImage& reference(const std::string& map, const std::vector<std::string>& options) {
    const std::string key = map + " " + joined(options);
    if (auto it = references_.find(key); it != references_.end()) return it->second;
    const fs::path image = out(map + ".ref" + std::to_string(references_.size()) + ".png");
    std::vector<std::string> args{"tmxrasterizer", "--no-smoothing"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(map + ".tmx");
    args.push_back(image.string());
    const RunResult r = run(args, maps(), {"QT_QPA_PLATFORM=offscreen"});
    if (!r.ok) throw std::runtime_error(r.failure);
    return references_.emplace(key, durmalt::testing::load_png(image.string())).first->second;
  }

  // Draws `map_file` with durmalt_render and compares with `expected`; a failure names the
  // pictures.
  void expect_same(const RgbaImage& expected, const std::string& map_file,
                   const std::vector<std::string>& options, bool opengl, const std::string& label) {
    const std::string stem = label + (opengl ? ".opengl" : ".sdl");
    const fs::path image = out(stem + ".png");
    std::vector<std::string> args{renderer()};
    args.insert(args.end(), options.begin(), options.end());
    if (opengl) args.push_back("--opengl");
    args.push_back(map_file);
    args.push_back(image.string());
    // The software renderer needs no display: it gets none.
    std::vector<std::string> env;
    if (!opengl) env.emplace_back("-u DISPLAY");
    const RunResult r = run(args, maps(), env);
    if (!r.ok) {
      ADD_FAILURE() << label << ": " << r.failure;
      return;
    }
    const RgbaImage actual = durmalt::testing::load_png(image.string());
    const fs::path ref_copy = out(stem + ".expected.png");
    if (!durmalt::testing::same_size(expected, actual)) {
      durmalt::testing::save_png(expected, ref_copy.string());
      ADD_FAILURE() << stem << ": durmalt_render drew " << actual.width << " x " << actual.height
                    << ", tmxrasterizer " << expected.width << " x " << expected.height << " ("
                    << image.string() << ", " << ref_copy.string() << ")";
      return;
    }
    const auto c = compare_images(expected, actual, kTolerance);
    if (c.matching_fraction() < kRequiredMatch) {
      const fs::path diff = out(stem + ".diff.png");
      durmalt::testing::save_png(expected, ref_copy.string());
      durmalt::testing::save_png(durmalt::testing::difference_image(expected, actual, kTolerance),
                                 diff.string());
      ADD_FAILURE() << stem << ": " << c.pixels - c.matching << " of " << c.pixels
                    << " pixels differ (" << 100.0 * (1 - c.matching_fraction())
                    << "%); expected | actual | difference: " << diff.string();
    }
  }

  // The map's picture must hold enough to compare: a blank drawing must not pass.
  void expect_substantial(const RgbaImage& reference, const std::string& what) {
    const double coverage =
        static_cast<double>(durmalt::testing::covered_pixels(reference)) /
        static_cast<double>(std::max<std::size_t>(1, reference.rgba.size() / 4));
    EXPECT_GE(coverage, kMinimumCoverage) << what << ": tmxrasterizer drew almost nothing";
  }

  // Exports `map`.tmx to JSON with Tiled; the sheet tileset is exported too and the map names
  // it as JSON, the others stay TSX. Returns the TMJ's file name.
  std::string export_json(const std::string& map) {
    const std::string tmj = map + ".export.tmj";
    const std::vector<std::string> qt{"QT_QPA_PLATFORM=offscreen"};
    RunResult r = run({"tiled", "--export-map", "json", map + ".tmx", tmj}, maps(), qt);
    if (!r.ok) throw std::runtime_error(r.failure);
    std::ifstream in(maps() / tmj);
    nlohmann::json doc = nlohmann::json::parse(in);
    bool renamed = false;
    for (auto& tileset : doc.at("tilesets"))
      if (tileset.value("source", "") == "tiles.tsx") {
        tileset["source"] = "tiles.tsj";
        renamed = true;
      }
    if (renamed) {
      r = run({"tiled", "--export-tileset", "json", "tiles.tsx", "tiles.tsj"}, maps(), qt);
      if (!r.ok) throw std::runtime_error(r.failure);
      std::ofstream(maps() / tmj) << doc.dump(1);
    }
    return tmj;
  }

  fs::path dir_;
  fs::path maps_;  // the folder of the case's map, in dir_
  std::map<std::string, RgbaImage> references_;
};

TEST_P(TiledParity, DrawsAsTiledDoes) {
  const MapCase& m = GetParam();
  const std::string reference_map = m.reference ? m.reference : m.name;
  std::vector<Variant> variants = scales();
  variants.insert(variants.end(), m.extra.begin(), m.extra.end());
  for (const Variant& v : variants) {
    std::vector<std::string> options = m.options;
    options.insert(options.end(), v.options.begin(), v.options.end());
    const RgbaImage& expected = reference(reference_map, options);
    if (v.label == "scale1") expect_substantial(expected, m.name);
    for (bool opengl : {false, true})
      expect_same(expected, std::string(m.name) + ".tmx", options, opengl,
                  std::string(m.name) + "." + v.label);
  }
}

// The same maps exported to JSON by Tiled (TMJ, the sheet tileset as TSJ), drawn at scale 1
// and 2 and compared with Tiled's picture of the TMX.
class TiledJsonParity : public TiledParity {};

TEST_P(TiledJsonParity, DrawsTheJsonExportAsTiledDoesTheMap) {
  const MapCase& m = GetParam();
  const std::string reference_map = m.reference ? m.reference : m.name;
  const std::string json = m.json ? m.json : export_json(m.name);
  for (const Variant& v : {scales()[0], scales()[2]}) {
    std::vector<std::string> options = m.options;
    options.insert(options.end(), v.options.begin(), v.options.end());
    const RgbaImage& expected = reference(reference_map, options);
    for (bool opengl : {false, true})
      expect_same(expected, json, options, opengl, std::string(m.name) + ".json." + v.label);
  }
}

// The cases that must pass (`disabled` false), or the known gaps of durmalt_render that are not
// closed yet (see the case): those are instantiated under a DISABLED_ name, so that the test run
// lists them as disabled instead of running them.
std::vector<MapCase> cases_where(bool disabled) {
  std::vector<MapCase> chosen;
  for (const MapCase& m : map_cases())
    if (m.disabled == disabled) chosen.push_back(m);
  return chosen;
}

std::string case_name(const ::testing::TestParamInfo<MapCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Maps, TiledParity, ::testing::ValuesIn(cases_where(false)), case_name);
INSTANTIATE_TEST_SUITE_P(Maps, TiledJsonParity, ::testing::ValuesIn(cases_where(false)), case_name);
INSTANTIATE_TEST_SUITE_P(DISABLED_KnownGaps, TiledParity, ::testing::ValuesIn(cases_where(true)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(DISABLED_KnownGaps, TiledJsonParity,
                         ::testing::ValuesIn(cases_where(true)), case_name);

}  // namespace
