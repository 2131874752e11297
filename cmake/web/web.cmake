# The web build (Emscripten): SDL2 and its companions come from the prefix that
# scripts/build-web.sh builds from Debian's sources (CMAKE_PREFIX_PATH), linked statically.
#
# The library's code uses C++ exceptions (LoadError and the like): they are switched on for every
# compile and link, as Emscripten leaves them off by default.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
# FreeType and libpng read compressed data with the one static zlib built beside them.
find_package(ZLIB REQUIRED)
# The SDL2 backend's dependencies (see the top CMakeLists.txt), here the static libraries.
add_library(durmalt_web_sdl2 INTERFACE IMPORTED)
target_link_libraries(durmalt_web_sdl2 INTERFACE
  SDL2_ttf::SDL2_ttf-static SDL2_image::SDL2_image-static SDL2::SDL2-static ZLIB::ZLIB)
set(DURMALT_SDL2_PUBLIC_TARGETS durmalt_web_sdl2)
set(DURMALT_SDL2_PRIVATE_TARGETS "")

# durmalt_web_page(TARGET TITLE [FILE...] [HINT TEXT]): TARGET becomes TARGET.js, TARGET.wasm and
# TARGET.data (conf/ and assets/ at the root of the program's file system, where it looks for them
# from its working directory "/", and each FILE, a path from the source folder, at the same path
# there) in web/TARGET/ of the build folder, beside our page index.html that loads them. The page
# shows TEXT under the canvas while the program runs (by default what the demo takes: the
# pointer and the arrow keys).
#
# GL_TESTING keeps the drawing buffer after each frame, so that the page (and the browser test)
# can read the canvas back.
function(durmalt_web_page target title)
  cmake_parse_arguments(PARSE_ARGV 2 page "" "HINT" "")
  if(NOT page_HINT)
    set(page_HINT "Running: move the pointer over the map; arrow keys scroll.")
  endif()
  set(dir ${PROJECT_BINARY_DIR}/web/${target})
  set_target_properties(${target} PROPERTIES
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${dir})
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/conf@/conf"
    -sALLOW_MEMORY_GROWTH=1
    -sGL_TESTING=1
    -sEXPORTED_RUNTIME_METHODS=callMain)
  foreach(file IN LISTS page_UNPARSED_ARGUMENTS)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/${file}@/${file}")
  endforeach()
  set(DURMALT_WEB_TITLE "${title}")
  set(DURMALT_WEB_HINT "${page_HINT}")
  set(DURMALT_WEB_SCRIPT "${target}.js")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/web/index.html.in ${dir}/index.html @ONLY)
endfunction()
