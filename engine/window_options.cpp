/*
 * Chooses the font file a backend opens and checks the window size. library_font_file tries the
 * working-folder asset, then the installed data folder. default_font_file adds fontconfig's
 * monospace match, read through a shell pipe. Each falls back to the working-folder path so a load
 * error names it. check_window_options throws when width or height is below 1.
 */
#include "window_options.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace durmalt {

namespace {

constexpr const char* kWorkingFolderFont = "assets/decterm.ttf";

bool regular_file(const std::string& path) {
  std::error_code ec;
  // The error_code overload makes a missing or unreadable path give false instead of throwing.
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

struct PipeCloser {
  // Lets the unique_ptr close the pipe on every return.
  void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

// The file of fontconfig's best monospace font, or "" without fontconfig.
std::string fontconfig_monospace() {
  // A fixed command line: nothing of the caller's reaches the shell.
  const std::unique_ptr<FILE, PipeCloser> pipe(
      popen("fc-match -f '%{file}' monospace 2>/dev/null", "r"));  // NOLINT(cert-env33-c)
  if (!pipe) return "";
  std::string path;
  char buffer[512];
  std::size_t got = 0;
  // Reading stops at end of output or once the collected text reaches 4096 bytes.
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0 && path.size() < 4096) {
    path.append(buffer, got);
  }
  // The output is returned untrimmed; the caller keeps it only if it names an existing regular
  // file.
  return path;
}

}  // namespace

std::string library_font_file() {
  if (regular_file(kWorkingFolderFont)) return kWorkingFolderFont;
  if (const std::string data = installed_data_dir(); !data.empty()) {
    if (std::string installed = data + "/decterm.ttf"; regular_file(installed)) return installed;
  }
  return kWorkingFolderFont;
}

std::string default_font_file() {
  // library_font_file may return the working-folder path even when it does not exist, so the
  // result is checked again.
  if (std::string found = library_font_file(); regular_file(found)) return found;
  if (std::string found = fontconfig_monospace(); regular_file(found)) return found;
  return kWorkingFolderFont;
}

void check_window_options(const WindowOptions& options) {
  if (options.width < 1) {
    throw std::invalid_argument("window width must be at least 1, not " +
                                std::to_string(options.width));
  }
  if (options.height < 1) {
    throw std::invalid_argument("window height must be at least 1, not " +
                                std::to_string(options.height));
  }
}

}  // namespace durmalt
