#include <gtest/gtest.h>

#include <functional>

#include "timing/length_bins.h"

namespace {

constexpr uint16_t BASE = 7280;  // 192 lines of a VGA's 100 characters
constexpr uint16_t ALT = 8300;   // the same with 114
constexpr uint16_t FOUND = 6000; // a mode whose own length differs from ht.base

// The length each span has when a write takes effect `late` spans after it:
// the spans before run at the old length, and the one at `late` (when
// `straddle` is set) halfway between.
uint16_t delayed(uint16_t iteration, int late, bool straddle, uint16_t first_old = BASE) {
  int since = iteration % 32;
  bool alt_period = (iteration & 32) != 0;
  uint16_t now = alt_period ? ALT : BASE;
  uint16_t old = iteration < 32 ? first_old : (alt_period ? BASE : ALT);
  if (since < late) return old;
  if (since == late && straddle) return static_cast<uint16_t>((old + now) / 2);
  return now;
}

struct Counts {
  uint32_t base, alt;
};

// Bins the spans of iterations 1 to `last` and checks that each bin holds
// its own length only.
Counts bin_all(uint16_t last, const std::function<uint16_t(uint16_t)>& span) {
  LengthBins bins{};
  for (uint16_t i = 1; i <= last; ++i) bin_span(&bins, i, span(i));
  EXPECT_EQ(bins.base.ticks, bins.base.spans * uint32_t{BASE});
  EXPECT_EQ(bins.alt.ticks, bins.alt.spans * uint32_t{ALT});
  return {bins.base.spans, bins.alt.spans};
}

}  // namespace

TEST(bin_span, each_bin_holds_one_line_length_however_late_the_write_acts) {
  const struct {
    const char* name;
    int late;
    bool straddle;
    uint16_t first_old;
    uint32_t base, alt;  // spans in each bin after iteration 128
  } cases[] = {
      // At once: every span counts, as the schedule bins them.
      {"at once", 0, false, BASE, 64, 64},
      // Three spans late with a straddler: old and straddling spans drop out.
      {"late", 3, true, BASE, 31 + 28, 2 * 28},
      {"late, first span of the mode", 3, true, FOUND, 28 + 28, 2 * 28},
      // The first span after the write straddles: the spans of its bin, or
      // the next span while the bin is empty, disown it.
      {"straddling first span", 0, true, BASE, 31 + 31, 2 * 31},
      // Late without a straddler: the first new span is dropped all the same.
      {"late, clean", 2, false, BASE, 31 + 29, 2 * 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counts counts = bin_all(128, [&](uint16_t i) { return delayed(i, c.late, c.straddle, c.first_old); });
    EXPECT_EQ(counts.base, c.base);
    EXPECT_EQ(counts.alt, c.alt);
  }
}

TEST(bin_span, a_register_that_changes_nothing_leaves_the_alternate_bin_empty) {
  Counts counts = bin_all(256, [](uint16_t) { return BASE; });
  EXPECT_EQ(counts.base, 127u + 1u);  // every base period, and the first spans held back
  EXPECT_EQ(counts.alt, 0u);
}

TEST(bin_span, spans_at_the_first_level_join_the_base_bin_at_the_first_switch) {
  LengthBins bins{};
  for (uint16_t i = 1; i < 32; ++i) bin_span(&bins, i, BASE);
  EXPECT_EQ(bins.base.spans, 0u);
  bin_span(&bins, 32, ALT);
  EXPECT_EQ(bins.base.spans, 31u);
  EXPECT_EQ(bins.alt.spans, 1u);  // counted at once: the first estimate needs it
}

// The first span after the switch back to base, at the edges of the two
// tests: within a hundredth of the alternate mean it is still at the old
// level (and the next span may straddle); else it joins the base bin when
// it lies less than gap / 384 from the base mean (gap 1020: 2 ticks, not 3).
TEST(bin_span, the_first_span_after_a_switch_at_the_edges_of_the_level_tests) {
  const struct {
    const char* name;
    uint16_t first;
    uint16_t base;  // spans in the base bin after iteration 66
  } cases[] = {
      {"2 ticks off base: counted", BASE + 2, 34},
      {"3 ticks off base: dropped", BASE + 3, 33},
      {"at the alternate level: it and the next dropped", ALT - ALT / 100, 32},
      {"one tick off that level: it alone dropped", ALT - ALT / 100 - 1, 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LengthBins bins{};
    for (uint16_t i = 1; i <= 66; ++i) bin_span(&bins, i, i == 64 ? c.first : delayed(i, 0, false));
    EXPECT_EQ(bins.base.spans, c.base);
    EXPECT_EQ(bins.alt.spans, 32u);
  }
}
