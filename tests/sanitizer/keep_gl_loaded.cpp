// Linked into the programs of the sanitizer build only. Mesa's GL driver libraries are loaded
// with dlopen when a window's renderer starts and unloaded again when SDL shuts down; blocks they
// allocated and never freed are then reported by LeakSanitizer at exit with an "<unknown module>"
// stack, which no suppression can name. Loading them once more here with RTLD_NODELETE keeps them
// mapped until the process ends, so that each such report names its library and only that
// library's entry in lsan.supp can hide it. A library that is not installed is passed over.
#include <dlfcn.h>

#include <initializer_list>

namespace {

[[gnu::constructor]] void keep_gl_libraries_loaded() {
  for (const char* library :
       {"libGL.so.1", "libGLX.so.0", "libGLX_mesa.so.0", "libGLdispatch.so.0", "libEGL.so.1",
        "libEGL_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
    // The handle is kept on purpose: with RTLD_NODELETE there is nothing to release.
    static_cast<void>(dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE));
  }
}

}  // namespace
