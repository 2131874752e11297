#include "data_folder.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace durmalt {

namespace {

namespace fs = std::filesystem;

// The noted folder, behind a lock: noting happens while the program starts, possibly before
// this file's own globals would be made, hence a function's static.
struct NotedFolder {
  std::mutex lock;
  std::string folder;
};

NotedFolder& noted() {
  static NotedFolder value;
  return value;
}

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

#if defined(__linux__)
// The running program's file, or "" when the system does not say.
fs::path program_file() {
  std::error_code ec;
  fs::path file = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : file;
}

// The shared library that holds this function, or "" when it is part of the program (a static
// build) or the system does not say.
fs::path shared_library_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&installed_data_dir), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  fs::path file = info.dli_fname;
  if (!file.is_absolute()) return {};
  std::error_code ec;
  const fs::path program = program_file();
  if (!program.empty() && fs::equivalent(file, program, ec)) return {};
  return file;
}
#endif

}  // namespace

std::string installed_data_dir() try {
#if defined(__linux__)
  // The ways from the library's and the program's folders to the data, as installed (relative,
  // so that they hold wherever the prefix is).
  if (const fs::path library = shared_library_file(); !library.empty()) {
    const fs::path candidate = library.parent_path() / DURMALT_DATA_FROM_LIBDIR;
    if (is_folder(candidate)) return candidate.string();
  }
#endif
  {
    NotedFolder& n = noted();
    const std::lock_guard<std::mutex> hold(n.lock);
    if (is_folder(n.folder)) return n.folder;
  }
#if defined(__linux__)
  if (const fs::path program = program_file(); !program.empty()) {
    const fs::path candidate = program.parent_path() / DURMALT_DATA_FROM_BINDIR;
    if (is_folder(candidate)) return candidate.string();
  }
#endif
  return "";
} catch (const std::exception&) {
  // Too little memory for a path: as if there were no installed data.
  return "";
}

namespace detail {

bool note_package_data_dir(const char* folder) noexcept {
  try {
    NotedFolder& n = noted();
    const std::lock_guard<std::mutex> hold(n.lock);
    n.folder = folder == nullptr ? "" : folder;
  } catch (...) {
    // Out of memory while the program starts: the folder stays unknown, which the font look-up
    // survives (it falls back).
  }
  return true;
}

}  // namespace detail

}  // namespace durmalt
