// How GoogleTest prints an InputEvent in a failure message: its kind and, where it has one, the
// name a key map binds it by.
#pragma once

#include <ostream>

#include "input_events.h"

namespace durmalt {

inline void PrintTo(const InputEvent& e, std::ostream* os) {
  *os << "event #" << e.index();
  if (const auto name = binding_string(e)) *os << " " << *name;
}

}  // namespace durmalt
