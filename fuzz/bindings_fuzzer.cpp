// Fuzzes the binding-file reader with arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "controls.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = "conf/fuzz.json";
  try {
    const durmalt::BindingSet set = durmalt::parse_binding_text(text, path);
    // An accepted file binds events to action names only: "", null and false bind nothing.
    for (const auto& [event, action] : set) {
      fuzz::check(!action.empty(), "no event is bound to the empty action name");
    }
    fuzz::check(set.size() <= size, "no more bindings than bytes");
  } catch (const durmalt::LoadError& error) {
    fuzz::check_error(error, path);
  }
  return 0;
}
