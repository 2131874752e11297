// Loading a map when memory runs out at any point: one LoadError naming the file, never an
// exception escaping a destructor (which ends the program). The program's operator new is
// replaced by one that fails while more than an armed number of bytes are held.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <new>
#include <string>

#include "errors.h"
#include "tiled/tiled_map.h"
#include "tiled_fixtures.h"

namespace {

// While a limit is armed (>= 0), the bytes allocated since and not yet freed may not pass it:
// an allocation that would fails, as when a program's memory runs out; freeing makes room again.
long long limit = -1;
long long live = 0;

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);  // NOLINT(cppcoreguidelines-no-malloc)
  if (p == nullptr) throw std::bad_alloc();
  const auto usable = static_cast<long long>(malloc_usable_size(p));
  if (limit >= 0 && live + usable > limit) {
    std::free(p);  // NOLINT(cppcoreguidelines-no-malloc)
    throw std::bad_alloc();
  }
  live += usable;
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);  // NOLINT(cppcoreguidelines-no-malloc)
}

}  // namespace

// Every form the standard library may call, so that nothing allocated by one of the sanitizers'
// own forms comes back here (std::stable_sort's buffer is taken with the nothrow form).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

class TiledOutOfMemoryTest : public tiled_fixtures::FolderTest {};

TEST_F(TiledOutOfMemoryTest, AnyAllocationFailingGivesOneLoadError) {
  // Many small properties (the costliest content per byte) and a tile layer, in both forms.
  std::string tmj = R"({"orientation": "isometric", "width": 2, "height": 2, "tilewidth": 8,
 "tileheight": 4, "tilesets": [{"firstgid": 1, "name": "t", "tilewidth": 8, "tileheight": 8,
 "tilecount": 1, "columns": 1, "image": "t.png", "imagewidth": 8, "imageheight": 8}],
 "properties": [)";
  std::string tmx = R"(<map orientation="isometric" width="2" height="2" tilewidth="8"
 tileheight="4"><tileset firstgid="1" name="t" tilewidth="8" tileheight="8" tilecount="1"
 columns="1"><image source="t.png" width="8" height="8"/></tileset><properties>)";
  for (int i = 0; i < 300; ++i) {
    tmj += (i ? "," : "") + std::string(R"({"name": "p)") + std::to_string(i) +
           R"(", "type": "int", "value": )" + std::to_string(i) + "}";
    tmx += "<property name=\"p" + std::to_string(i) + "\" type=\"int\" value=\"1\"/>";
  }
  tmj += R"(], "layers": [{"type": "tilelayer", "id": 1, "name": "g", "width": 2, "height": 2,
 "data": [1, 0, 0, 1]}]})";
  tmx += R"(</properties><layer id="1" name="g" width="2" height="2"><data encoding="csv">
1,0,0,1</data></layer></map>)";
  write("t.png", "not read");
  for (const auto& [name, text] : {std::pair{"map.tmj", tmj}, std::pair{"map.tmx", tmx}}) {
    const auto path = write(name, text);
    int failed = 0;
    bool loaded = false;
    // From little memory (room for the message) up to enough: every allocation of the load
    // fails in some run.
    for (long long bytes = 1024; !loaded; bytes += 1 + bytes / 32) {
      live = 0;
      limit = bytes;
      try {
        const durmalt::tiled::TiledMap map = durmalt::tiled::load_tiled_map(path);
        limit = -1;
        loaded = true;
        EXPECT_EQ(map.properties.size(), 300u) << name;
      } catch (const durmalt::LoadError& error) {
        limit = -1;
        ++failed;
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(path.string() + ": ", 0), 0u) << name << ": " << message;
        if (message.find("memory") == std::string::npos) {
          ADD_FAILURE() << name << " with " << bytes << " bytes: " << message;
          break;
        }
      }
    }
    EXPECT_TRUE(loaded) << name;
    EXPECT_GT(failed, 20) << name << ": the limit failed too few loads to test anything";
  }
}

}  // namespace
