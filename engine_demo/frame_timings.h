// The demo's whole-process timing figures ("--timing"): how long each frame's work took and how
// far apart frames started, summarised when the run ends.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

/// The work time and the period of every frame of one run.
///
/// The work time is what the engine measures as frame_time (pacing excluded); the period is the
/// time from one frame's start to the next one's (pacing included). Drift is how far the frames'
/// starts have fallen behind (positive) or run ahead of (negative) a clock ticking once per
/// target period: the sum of the periods minus the target times their number.
class FrameTimings {
 public:
  /// Records one frame: its work time, and the time since the previous frame started (none for
  /// the first frame).
  void add_frame(double work_ms, std::optional<double> period_ms) {
    work_.push_back(work_ms);
    if (period_ms) periods_.push_back(*period_ms);
  }

  std::size_t frames() const { return work_.size(); }

  /// The nearest-rank percentile `p` (0 < p <= 100) of `values`; 0 for no values.
  static double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
  }

  double work_median() const { return percentile(work_, 50); }
  double work_p99() const { return percentile(work_, 99); }
  double period_median() const { return percentile(periods_, 50); }
  double period_p99() const { return percentile(periods_, 99); }
  /// Milliseconds behind a clock of one `target_ms` tick per period, over the whole run.
  double drift(double target_ms) const {
    double total = 0.0;
    for (double period : periods_) total += period - target_ms;
    return total;
  }

  /// One line: "timing: <n> frames; work median <ms> ms, p99 <ms> ms; period median <ms> ms,
  /// p99 <ms> ms, drift <ms> ms over <n - 1> periods (<ms> ms per frame)", milliseconds with
  /// two decimals, the drift signed.
  std::string report(double target_ms) const {
    const double total_drift = drift(target_ms);
    const double per_frame =
        periods_.empty() ? 0.0 : total_drift / static_cast<double>(periods_.size());
    char line[256];
    std::snprintf(line, sizeof line,
                  "timing: %zu frames; work median %.2f ms, p99 %.2f ms; period median %.2f ms, "
                  "p99 %.2f ms, drift %+.2f ms over %zu periods (%+.2f ms per frame)",
                  work_.size(), work_median(), work_p99(), period_median(), period_p99(),
                  total_drift, periods_.size(), per_frame);
    return line;
  }

 private:
  std::vector<double> work_;
  std::vector<double> periods_;
};
