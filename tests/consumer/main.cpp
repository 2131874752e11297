// Uses the installed headers and library without a window: geometry and the built-in map.
#include <durmalt/isogeometry.h>
#include <durmalt/sdl2_wrapper.h>
#include <durmalt/opengl_wrapper.h>
#include <durmalt/types.h>

#include <cstdio>

int main() {
  durmalt::IsometricGeometry geometry;
  const durmalt::ScreenPos p = geometry.iso_transform(9, 7);
  const durmalt::Map map = durmalt::builtin_map();
  std::printf("cell (9, 7) at (%d, %d); map %zu x %zu\n", p.x, p.y, map.size(), map.at(0).size());
  return (p == durmalt::ScreenPos{532, 728} && map.size() == 8 && map[0].size() == 10) ? 0 : 1;
}
