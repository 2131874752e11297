// Integer arithmetic shared by the geometry code (internal, not installed).
#pragma once

#include <cstdint>

namespace durmalt::detail {

/// a / b rounded towards negative infinity (b != 0), where C++ division rounds towards zero.
constexpr std::int64_t floor_div64(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace durmalt::detail
