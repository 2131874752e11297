// Every public header of durmalt's components that were built, for a program that links
// durmalt::durmalt (pkg-config: durmalt). A program that links one backend's component includes
// that backend's header (sdl2_wrapper.h or opengl_wrapper.h) instead, which brings the core.
#pragma once

#include <durmalt/config.h>

#include "Entities/entity.h"
#include "controls.h"
#include "errors.h"
#include "graphics_backend.h"
#include "gui.h"
#include "input_events.h"
#include "isogeometry.h"
#include "projection.h"
#include "scene/cell_marker.h"
#include "scene/character.h"
#include "scene/path_grid.h"
#include "scene/sprite_animation.h"
#include "spritemanager.h"
#include "tilemanager.h"
#include "types.h"
#include "widgets.h"
#include "window_options.h"

#if DURMALT_HAS_TILED
#include "scene/camera.h"
#include "scene/map_paths.h"
#include "scene/map_scene.h"
#include "tiled/tiled_map.h"
#if !defined(__EMSCRIPTEN__)
#include "scene/live_map.h"
#include "tiled/map_watcher.h"
#endif
#endif

#if DURMALT_HAS_SDL2
#include "sdl2_wrapper.h"
#endif
#if DURMALT_HAS_OPENGL
#include "opengl_wrapper.h"
#endif
