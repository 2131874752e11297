/*
 * Turns durmalt_render's arguments into a RenderOptions in one left-to-right pass. Options that
 * take a value fetch it through value_of, which also moves the loop index past it, and each number
 * is read with std::from_chars, which must consume the whole text. Arguments not taken as options
 * are collected as file names, and exactly two must remain: the map, then the image. Every
 * rejected command line ends in a UsageError whose text starts with the program name.
 */
#include "render_options.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace durmalt_render {

namespace {

/// The value after option `name` at args[i], advancing i; UsageError when there is none.
const std::string& value_of(const std::vector<std::string>& args, std::size_t& i,
                            const std::string& name, const std::string& what) {
  // Fires when the option is the last argument. The next argument is taken as is even if it starts
  // with '-', so "--hide-layer --opengl" hides a layer named "--opengl".
  if (i + 1 >= args.size()) throw UsageError("durmalt_render: " + name + " needs " + what);
  // Pre-increment: the caller's loop then steps past the value and does not read it again as an
  // option.
  return args[++i];
}

}  // namespace

// Repeated single-value options keep the last value given, while --hide-layer and --show-layer
// append, duplicates included.
RenderOptions parse_render_options(const std::vector<std::string>& args) {
  RenderOptions options;
  std::vector<std::string> files;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as file names, and so does everything after "--";
    // "-5" counts as an unknown option.
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help") {
      options.help = true;
      // Options before this one have already been checked and may have thrown, but later arguments
      // and the file count are never looked at.
      return options;
    } else if (arg == "--version") {
      options.version = true;
      return options;
    } else if (arg == "--scale") {
      const std::string& text = value_of(args, i, arg, "a scale after it");
      double scale = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), scale);
      // "inf" and "nan" parse but fail isfinite; "2.5x" leaves end short of the text; "0" fails
      // the positive test. Only something like "2.5" is accepted.
      if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(scale) ||
          scale <= 0) {
        throw UsageError("durmalt_render: --scale needs a positive number, not \"" + text + "\"");
      }
      options.scale = scale;
    } else if (arg == "--size") {
      const std::string& text = value_of(args, i, arg, "a size after it");
      int size = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
      // A value too large for int gives result_out_of_range from from_chars and is rejected here
      // as well.
      if (ec != std::errc() || end != text.data() + text.size() || size <= 0) {
        throw UsageError("durmalt_render: --size needs a whole number of pixels > 0, not \"" +
                         text + "\"");
      }
      options.size = size;
    } else if (arg == "--advance-animations") {
      const std::string& text = value_of(args, i, arg, "a number of milliseconds after it");
      std::int64_t ms = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
      if (ec != std::errc() || end != text.data() + text.size() || ms < 0) {
        throw UsageError(
            "durmalt_render: --advance-animations needs a whole number of milliseconds, not \"" +
            text + "\"");
      }
      options.advance_ms = ms;
    } else if (arg == "--hide-layer") {
      options.hidden.push_back(value_of(args, i, arg, "a layer name after it"));
    } else if (arg == "--show-layer") {
      options.shown.push_back(value_of(args, i, arg, "a layer name after it"));
    } else if (arg == "--ignore-visibility") {
      options.ignore_visibility = true;
    } else if (arg == "--opengl") {
      options.opengl = true;
    } else if (arg == "--watch") {
      options.watch = true;
    } else if (arg == "--pick") {
      const std::string& text = value_of(args, i, arg, "a pixel X,Y after it");
      const auto bad = [&text]() {
        return UsageError("durmalt_render: --pick needs a pixel X,Y of whole numbers >= 0, not \"" +
                          text + "\"");
      };
      // Only the first comma splits the text; for "3,4,5" the Y parse stops at the second comma,
      // y_end is not last, and the value is rejected.
      const std::size_t comma = text.find(',');
      if (comma == std::string::npos) throw bad();
      int x = -1;
      int y = -1;
      const char* const mid = text.data() + comma;
      const char* const last = text.data() + text.size();
      // from_chars accepts a leading '-', so "-1,2" parses and is then refused by the x < 0 test;
      // an empty side such as ",4" fails with invalid_argument.
      const auto [x_end, x_ec] = std::from_chars(text.data(), mid, x);
      const auto [y_end, y_ec] = std::from_chars(mid + 1, last, y);
      if (x_ec != std::errc() || x_end != mid || y_ec != std::errc() || y_end != last || x < 0 ||
          y < 0) {
        throw bad();
      }
      options.pick = std::make_pair(x, y);
    } else {
      throw UsageError("durmalt_render: unknown option \"" + arg + "\"");
    }
  }
  // Reached only without --help or --version; the message reports how many names were found, e.g.
  // "(3 given)".
  if (files.size() != 2) {
    throw UsageError("durmalt_render: needs a map file and an image file (" +
                     std::to_string(files.size()) + " given)");
  }
  options.map = files[0];
  options.image = files[1];
  return options;
}

std::string usage_line() {
  return "usage: durmalt_render [--scale S] [--size N] [--advance-animations MS] "
         "[--hide-layer NAME]... "
         "[--show-layer NAME]... [--ignore-visibility] [--opengl] [--pick X,Y] [--watch] MAP IMAGE";
}

std::string help_text() {
  return usage_line() +
         "\n"
         "Draws the Tiled map MAP into the PNG image IMAGE, framed as Tiled's rasterizer does.\n"
         "  --scale S                picture pixels per map pixel (a positive number; 1)\n"
         "  --size N                 the scale that fits the map into N x N pixels, at most 1\n"
         "                           (the layers' offsets may widen the picture beyond it)\n"
         "  --advance-animations MS  draws animated tiles MS milliseconds in (0)\n"
         "  --hide-layer NAME        leaves out the layers named NAME (repeatable)\n"
         "  --show-layer NAME        draws only the layers so named (repeatable)\n"
         "  --ignore-visibility      draws the layers the map hides too\n"
         "  --opengl                 draws with OpenGL (needs a display) instead of in memory\n"
         "  --pick X,Y               prints what is at pixel (X, Y) of the picture as the last "
         "line\n"
         "  --watch                  draws the picture again each time the map, a tileset or an\n"
         "                           image is saved, until ended (Ctrl+C)\n"
         "  --help                   prints this help and ends\n"
         "  --version                prints the program's and durmalt's version and ends\n";
}

}  // namespace durmalt_render
