// What every harness checks of a reader's answer: either accepted data that keeps the reader's
// promises, or a LoadError whose message is one line naming the file. Anything else aborts, which
// libFuzzer reports as a finding (and the corpus replay as a failed test).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "errors.h"

namespace fuzz {

/// Aborts with `what` on stderr when `ok` is false. Unlike assert it stays in release builds.
inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

/// Whether `text` is one line that a terminal prints as text: no control character (C0, DEL,
/// C1) and valid UTF-8, which printable_line() leaves as it is.
inline bool printable(std::string_view text) {
  return durmalt::detail::printable_line(text) == text;
}

/// A reader's refusal: "<path>: <problem>" on one printable line, with a problem.
inline void check_error(const durmalt::LoadError& error, const std::string& path) {
  const std::string_view text = error.what();
  check(text.starts_with(path + ": ") && text.size() > path.size() + 2,
        "an error message is \"<path>: <problem>\"");
  check(printable(text), "an error message is one line without control characters");
  check(error.path() == path, "LoadError::path() is the file read");
}

}  // namespace fuzz
