// Where durmalt's installed data is (the font, the demo's art), found relative to the
// installation so that a package installed or moved anywhere still finds it. Free of any toolkit.
#pragma once

#include <durmalt/config.h>

#include <string>

namespace durmalt {

/// The folder of durmalt's installed data: the font decterm.ttf and the demo's art under assets/
/// (tiles/landscapeTiles_sheet.png, KnightBasic/...), as `cmake --install` put them under
/// <prefix>/share/durmalt. No path is fixed when durmalt is built; the folder is looked for, in
/// this order, at
///  1. the place of the shared library holding durmalt's core, when it is one:
///     <its folder>/../share/durmalt for the standard layout;
///  2. the folder that durmalt's CMake package named when the program was built (its
///     durmalt_DATA_DIR, at the package's place then: see detail::note_package_data_dir);
///  3. the place of the running program: <its folder>/../share/durmalt, for a program installed
///     into the same prefix (durmalt_render).
/// Returns the first of them that is a folder, or "" when none is (a program of the build tree,
/// or a static build linked without the CMake package). Never throws.
DURMALT_CORE_API std::string installed_data_dir();

namespace detail {

/// Records `folder` as the data folder that durmalt's CMake package gave the program being built
/// (installed_data_dir() tries it second); an empty text forgets it. The package passes every
/// user of durmalt::core the macro DURMALT_PACKAGE_DATA_DIR, its durmalt_DATA_DIR as found where
/// the package lies at that time, and each file that includes this header notes it before main
/// runs. This is what lets a static build find the data of a package that was installed with
/// `--prefix` elsewhere than durmalt was configured for, or moved after installing. Returns true.
DURMALT_CORE_API bool note_package_data_dir(const char* folder) noexcept;

#ifdef DURMALT_PACKAGE_DATA_DIR
inline const bool package_data_dir_noted = note_package_data_dir(DURMALT_PACKAGE_DATA_DIR);
#endif

}  // namespace detail

}  // namespace durmalt
