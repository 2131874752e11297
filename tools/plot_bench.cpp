// Draws the results page's plot from the benchmarks' JSON output: background rebuild time and
// frame time against the map's size in cells (log scale), as a PNG.
//
//   plot_bench <bench.json> <plot.png> [font.ttf]
//
// Reads BM_CreateBackground (median, 99th percentile, longest in CPU time) and BM_DemoFrameVsFloor
// (median demo frame and floor frame) for each map size, and prints the figures measured against
// the performance goals as the rows of a Markdown table (a goal whose benchmark did not run is
// "not measured"). The plot shows the series the results have; results with none of them (a
// --benchmark_filter that left both out) draw no plot: a note on stdout says so, and a plot from
// an earlier run is removed rather than left to pass for this one. Exits 1 with a one-line
// message when a file cannot be read or written.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 900;
constexpr int kHeight = 520;
constexpr int kLeft = 80;    // plot area's left edge
constexpr int kRight = 860;  // and right edge
constexpr int kTop = 50;
constexpr int kBottom = 440;

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct FontDeleter {
  void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

struct Series {
  std::string label;
  SDL_Color color;
  std::map<double, double> ms_by_cells;
};

/// Google Benchmark's JSON text made plain JSON: a statistic it cannot compute (the coefficient
/// of variation of a counter that is 0 in every repetition) is written as NaN, and an unbounded
/// one as inf, which JSON has no words for; outside strings, those become null.
std::string without_non_numbers(const std::string& text) {
  static const char* const kWords[] = {"-NaN", "NaN", "-nan", "nan", "-inf", "inf"};
  std::string plain;
  plain.reserve(text.size());
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      plain += c;
      if (c == '\\' && i + 1 < text.size()) {
        plain += text[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') in_string = true;
    bool replaced = false;
    for (const char* word : kWords) {
      const std::string_view w(word);
      if (text.compare(i, w.size(), w) == 0) {
        plain += "null";
        i += w.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) plain += c;
  }
  return plain;
}

/// The entry's run name without its "repeats:N/" part, so that runs compare by what they ran.
std::string run_name(const nlohmann::json& entry) {
  std::string name = entry.value("run_name", entry.value("name", ""));
  const auto at = name.find("/repeats:");
  if (at != std::string::npos) {
    const auto end = name.find('/', at + 1);
    name.erase(at, end == std::string::npos ? std::string::npos : end - at);
  }
  return name;
}

/// The figure `counter` of the benchmark run named `name`: with repetitions, the median
/// aggregate (the largest of the repetitions for a "max_..." counter); without, the one run.
/// Nothing when no run of that name has the counter.
std::optional<double> figure(const nlohmann::json& results, const std::string& name,
                             const std::string& counter) {
  std::optional<double> median;
  std::optional<double> largest;
  for (const auto& entry : results.at("benchmarks")) {
    if (run_name(entry) != name || !entry.contains(counter) || !entry.at(counter).is_number()) {
      continue;
    }
    const double value = entry.at(counter).get<double>();
    if (entry.value("run_type", "iteration") == "iteration") {
      largest = std::max(largest.value_or(value), value);
      if (!median) median = value;  // the only one, unless a median aggregate follows
    } else if (entry.value("aggregate_name", "") == "median") {
      median = value;
    }
  }
  return counter.rfind("max_", 0) == 0 ? largest : median;
}

/// The figure `counter` of the benchmarks named `<prefix>/<columns>/<rows>...`, by cells; empty
/// when none of them ran.
std::map<double, double> counter_by_size(const nlohmann::json& results, const std::string& prefix,
                                         const std::string& counter) {
  std::map<double, double> values;
  for (const auto& entry : results.at("benchmarks")) {
    const std::string name = run_name(entry);
    if (name.rfind(prefix + "/", 0) != 0 || !entry.contains("cells")) continue;
    if (entry.value("run_type", "iteration") != "iteration") continue;  // aggregates: figure()
    if (const auto value = figure(results, name, counter)) {
      values[entry.at("cells").get<double>()] = *value;
    }
  }
  return values;
}

class Plot {
 public:
  Plot(TTF_Font* font, double max_ms) : font_(font), max_ms_(max_ms) {
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface_) throw std::runtime_error(SDL_GetError());
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!renderer_) throw std::runtime_error(SDL_GetError());
    color({255, 255, 255, 255});
    SDL_RenderClear(renderer_.get());
  }

  static double x_of(double cells) {
    const double lo = std::log10(40.0);
    const double hi = std::log10(2.5e6);
    return kLeft + (std::log10(cells) - lo) / (hi - lo) * (kRight - kLeft);
  }
  double y_of(double ms) const { return kBottom - ms / max_ms_ * (kBottom - kTop); }

  void color(SDL_Color c) { SDL_SetRenderDrawColor(renderer_.get(), c.r, c.g, c.b, c.a); }

  void line(double x0, double y0, double x1, double y1, int thickness = 1) {
    for (int t = 0; t < thickness; ++t) {
      SDL_RenderDrawLine(renderer_.get(), static_cast<int>(x0), static_cast<int>(y0) + t,
                         static_cast<int>(x1), static_cast<int>(y1) + t);
    }
  }

  /// `text` with its top-left corner at (x, y), or centred on x when `centred`.
  void text(const std::string& text, int x, int y, SDL_Color c, bool centred = false) {
    const SurfacePtr rendered(TTF_RenderUTF8_Blended(font_, text.c_str(), c));
    if (!rendered) return;
    const TexturePtr texture(SDL_CreateTextureFromSurface(renderer_.get(), rendered.get()));
    const SDL_Rect dst{centred ? x - rendered->w / 2 : x, y, rendered->w, rendered->h};
    SDL_RenderCopy(renderer_.get(), texture.get(), nullptr, &dst);
  }

  void axes(const std::vector<std::pair<double, std::string>>& sizes, double step_ms) {
    const SDL_Color grey{200, 200, 200, 255};
    const SDL_Color black{0, 0, 0, 255};
    const auto lines = static_cast<int>(std::lround(max_ms_ / step_ms));
    for (int i = 0; i <= lines; ++i) {
      const double ms = i * step_ms;
      color(grey);
      line(kLeft, y_of(ms), kRight, y_of(ms));
      char label[32];
      std::snprintf(label, sizeof label, "%g", ms);
      text(label, kLeft - 40, static_cast<int>(y_of(ms)) - 8, black);
    }
    for (const auto& [cells, name] : sizes) {
      color(grey);
      line(x_of(cells), kTop, x_of(cells), kBottom);
      text(name, static_cast<int>(x_of(cells)), kBottom + 8, black, true);
    }
    color(black);
    line(kLeft, kBottom, kRight, kBottom);
    line(kLeft, kTop, kLeft, kBottom);
    text("map size (cells, log scale)", (kLeft + kRight) / 2, kBottom + 34, black, true);
    text("ms", kLeft - 40, kTop - 28, black);
  }

  void series(const Series& s, int legend_row) {
    color(s.color);
    const std::pair<const double, double>* previous = nullptr;
    for (const auto& point : s.ms_by_cells) {
      const double x = x_of(point.first);
      const double y = y_of(point.second);
      const SDL_Rect dot{static_cast<int>(x) - 4, static_cast<int>(y) - 4, 9, 9};
      SDL_RenderFillRect(renderer_.get(), &dot);
      if (previous != nullptr) line(x_of(previous->first), y_of(previous->second), x, y, 2);
      previous = &point;
    }
    const int ly = kTop + 6 + 22 * legend_row;
    const SDL_Rect swatch{kLeft + 14, ly + 4, 24, 10};
    SDL_RenderFillRect(renderer_.get(), &swatch);
    text(s.label, kLeft + 46, ly - 2, SDL_Color{0, 0, 0, 255});
  }

  void save(const std::string& path) {
    SDL_RenderPresent(renderer_.get());
    if (IMG_SavePNG(surface_.get(), path.c_str()) != 0) {
      throw std::runtime_error(path + ": cannot write the plot: " + IMG_GetError());
    }
  }

 private:
  TTF_Font* font_;
  double max_ms_;
  SurfacePtr surface_;
  RendererPtr renderer_;
};

/// Prints the goals as Markdown table rows: what is measured, the figure, the goal, met or not.
void print_goals(const nlohmann::json& results) {
  struct Goal {
    const char* what;
    const char* benchmark;
    const char* counter;
    double limit;
    const char* unit;
  };
  const Goal goals[] = {
      {"demo frame work / floor frame (medians, 8 x 10 map)",
       "BM_DemoFrameVsFloor/10/8/manual_time", "ratio", 1.2, "x"},
      {"demo frame work / floor frame (medians, 1024 x 1024 map)",
       "BM_DemoFrameVsFloor/1024/1024/manual_time", "ratio", 1.2, "x"},
      {"8 x 10 rebuild / its 80 bare blits (medians)", "BM_RebuildVsBareBlits/manual_time", "ratio",
       1.5, "x"},
      {"1024 x 1024 rebuild / 8 x 10 rebuild (medians)", "BM_LargeRebuildVsDemoRebuild/manual_time",
       "ratio", 2.0, "x"},
      {"longest rebuild, 8 x 10", "BM_CreateBackground/10/8/manual_time", "max_ms", 50, " ms"},
      {"longest rebuild, 64 x 64", "BM_CreateBackground/64/64/manual_time", "max_ms", 50, " ms"},
      {"longest rebuild, 256 x 256", "BM_CreateBackground/256/256/manual_time", "max_ms", 50,
       " ms"},
      {"longest rebuild, 1024 x 1024", "BM_CreateBackground/1024/1024/manual_time", "max_ms", 50,
       " ms"},
      {"longest rebuild in CPU time, 8 x 10", "BM_CreateBackground/10/8/manual_time", "max_cpu_ms",
       50, " ms"},
      {"longest rebuild in CPU time, 1024 x 1024", "BM_CreateBackground/1024/1024/manual_time",
       "max_cpu_ms", 50, " ms"},
      {"start-up to first frame / bare SDL + same PNGs (medians)",
       "BM_StartupVsBare/iterations:20/manual_time", "ratio", 1.25, "x"},
  };
  const nlohmann::json context = results.value("context", nlohmann::json::object());
  std::string load;
  for (const auto& value : context.value("load_avg", nlohmann::json::array())) {
    char figure_text[16];
    std::snprintf(figure_text, sizeof figure_text, "%s%.2f", load.empty() ? "" : ", ",
                  value.get<double>());
    load += figure_text;
  }
  std::printf("Measured %s on %d CPUs, load average at the start %s.\n\n",
              context.value("date", std::string("(no date)")).c_str(), context.value("num_cpus", 0),
              load.empty() ? "unknown" : load.c_str());
  std::printf("| Measure | Figure | Goal | Met |\n|---|---|---|---|\n");
  for (const Goal& g : goals) {
    const std::optional<double> measured = figure(results, g.benchmark, g.counter);
    if (!measured) {
      std::printf("| %s | not measured | <= %g%s | - |\n", g.what, g.limit, g.unit);
      continue;
    }
    const double value = *measured;
    std::printf("| %s | %.2f%s | <= %g%s | %s |\n", g.what, value, g.unit, g.limit, g.unit,
                value <= g.limit ? "yes" : "no");
  }
}

int run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: plot_bench <bench.json> <plot.png> [font.ttf]\n");
    return 2;
  }
  const std::string json_path = argv[1];
  const std::string png_path = argv[2];
  const std::string font_path = argc > 3 ? argv[3] : "assets/decterm.ttf";

  std::ifstream in(json_path);
  if (!in) throw std::runtime_error(json_path + ": cannot read the benchmark results");
  std::ostringstream text;
  text << in.rdbuf();
  const nlohmann::json results = nlohmann::json::parse(without_non_numbers(text.str()));

  std::vector<Series> all{
      {"background rebuild, median",
       {20, 90, 200, 255},
       counter_by_size(results, "BM_CreateBackground", "median_ms")},
      {"background rebuild, 99th percentile",
       {120, 170, 230, 255},
       counter_by_size(results, "BM_CreateBackground", "p99_ms")},
      {"background rebuild, longest in CPU time",
       {20, 160, 60, 255},
       counter_by_size(results, "BM_CreateBackground", "max_cpu_ms")},
      {"demo frame work, median",
       {200, 40, 40, 255},
       counter_by_size(results, "BM_DemoFrameVsFloor", "demo_frame_median_ms")},
      {"floor frame (clear, one copy, present), median",
       {120, 120, 120, 255},
       counter_by_size(results, "BM_DemoFrameVsFloor", "floor_frame_median_ms")},
  };
  std::erase_if(all, [](const Series& s) { return s.ms_by_cells.empty(); });
  if (all.empty()) {
    std::remove(png_path.c_str());
    std::printf("No BM_CreateBackground or BM_DemoFrameVsFloor results: no plot drawn.\n\n");
    print_goals(results);
    return 0;
  }
  double top = 0;
  for (const Series& s : all) {
    for (const auto& [cells, ms] : s.ms_by_cells) top = std::max(top, ms);
  }
  const double step = top <= 10 ? 1 : top <= 25 ? 2.5 : top <= 50 ? 5 : 10;
  const double max_ms = std::ceil(top * 1.15 / step) * step;

  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
  {
    const FontPtr font(TTF_OpenFont(font_path.c_str(), 14));
    if (!font) throw std::runtime_error(font_path + ": cannot open the font: " + TTF_GetError());
    Plot plot(font.get(), max_ms);
    plot.axes({{80, "8 x 10"}, {4096, "64 x 64"}, {65536, "256 x 256"}, {1048576, "1024 x 1024"}},
              step);
    for (std::size_t i = 0; i < all.size(); ++i) plot.series(all[i], static_cast<int>(i));
    plot.text("durmalt: background rebuild and frame time against map size (SDL2, Xvfb)",
              kWidth / 2, 12, SDL_Color{0, 0, 0, 255}, true);
    plot.save(png_path);
  }
  TTF_Quit();
  print_goals(results);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plot_bench: %s\n", e.what());
    return 1;
  }
}
