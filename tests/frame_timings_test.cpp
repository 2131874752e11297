// The summary that "engine_demo --timing" prints.
#include "frame_timings.h"

#include <gtest/gtest.h>

namespace {

// The cases agree with taking the value at rank ceil(p / 100 × n) in ascending order, and 0 when
// there are no values. Four values at p50 give rank 2, so the result is 2 and not the mean 2.5.
// Ten values at p99 give rank ceil(9.9) = 10, the largest.
TEST(FrameTimings, PercentilesAreNearestRank) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double p;
    double expected;
  };
  const Case cases[] = {
      {"none", {}, 50, 0.0},
      {"one", {7}, 99, 7.0},
      {"median_of_odd", {5, 1, 3}, 50, 3.0},
      {"median_of_even_takes_the_lower", {4, 1, 3, 2}, 50, 2.0},
      {"p99_of_100_is_the_99th",
       [] {
         // Built largest first, so the expected 99 holds only if percentile puts the values in
         // order itself.
         std::vector<double> v;
         for (int i = 100; i >= 1; --i) v.push_back(i);
         return v;
       }(),
       99, 99.0},
      {"p99_of_10_is_the_largest", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 99, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(FrameTimings::percentile(c.values, c.p), c.expected);
  }
}

TEST(FrameTimings, ReportSummarisesWorkPeriodsAndDrift) {
  FrameTimings timings;
  timings.add_frame(3.0, std::nullopt);  // the first frame has no period
  timings.add_frame(5.0, 50.5);
  timings.add_frame(4.0, 51.0);
  timings.add_frame(9.0, 49.0);
  EXPECT_EQ(timings.frames(), 4u);
  EXPECT_DOUBLE_EQ(timings.work_median(), 4.0);
  EXPECT_DOUBLE_EQ(timings.work_p99(), 9.0);
  EXPECT_DOUBLE_EQ(timings.period_median(), 50.5);
  EXPECT_DOUBLE_EQ(timings.drift(50), 0.5);
  EXPECT_EQ(timings.report(50),
            "timing: 4 frames; work median 4.00 ms, p99 9.00 ms; period median 50.50 ms, "
            "p99 51.00 ms, drift +0.50 ms over 3 periods (+0.17 ms per frame)");

  // A period below the target gives a negative drift: 48 − 50 = −2 ms over the single period.
  FrameTimings ahead;
  ahead.add_frame(1.0, std::nullopt);
  ahead.add_frame(1.0, 48.0);
  EXPECT_EQ(ahead.report(50),
            "timing: 2 frames; work median 1.00 ms, p99 1.00 ms; period median 48.00 ms, "
            "p99 48.00 ms, drift -2.00 ms over 1 periods (-2.00 ms per frame)");
}

}  // namespace
