#include "timing/span_set.h"

#include "timing/agreement.h"
#include "timing/span_timer.h"

namespace {

// Within half a line (reference / 192 / 2) of the reference: distance x 384
// <= reference, as distance <= reference / 384 in whole numbers, one 16-bit
// DIV where the product took a 32-bit multiply (three MULs on an 8086).
[[gnu::noinline]] bool agrees(uint16_t reference, uint16_t ticks) {
  uint16_t distance = ticks > reference ? static_cast<uint16_t>(ticks - reference)
                                        : static_cast<uint16_t>(reference - ticks);
  return distance <= reference / (2u * LINES_PER_SPAN);
}

[[gnu::noinline]] void count(SpanSet* set, uint16_t ticks) {
  int16_t d = static_cast<int16_t>(ticks - set->reference);
  set->counted += 1;
  set->ticks += ticks;
  set->sum_d += d;
  // Only spans that agree are counted: |d| is at most 65535 / 384 = 170,
  // whose square one 16-bit MUL gives (a 32-bit product is three).
  uint16_t magnitude = static_cast<uint16_t>(d < 0 ? -d : d);
  set->sum_d2 += static_cast<uint16_t>(magnitude * 1u * magnitude);
}
static_assert(0xFFFFu / (2u * LINES_PER_SPAN) <= 0xFFu, "an agreeing span's square fits 16 bits");

uint16_t median_of_seed(const SpanSet& set) {
  uint16_t sorted[SPAN_SET_SEED];
  for (uint8_t i = 0; i < SPAN_SET_SEED; ++i) {
    uint16_t value = set.seed[i];
    uint8_t j = i;
    for (; j > 0 && sorted[j - 1] > value; --j) sorted[j] = sorted[j - 1];
    sorted[j] = value;
  }
  return sorted[SPAN_SET_SEED / 2];
}

}  // namespace

void span_set_add(SpanSet* set, uint16_t ticks) {
  if (set->taken == 0 || ticks < set->shortest) set->shortest = ticks;
  if (set->taken == 0 || ticks > set->longest) set->longest = ticks;
  if (set->taken < SPAN_SET_SEED) {
    set->seed[set->taken] = ticks;
    set->taken += 1;
    set->counted += 1;
    set->ticks += ticks;
    set->last_counted = true;
    if (set->taken < SPAN_SET_SEED) return;
    // The seed is full: its median becomes the reference, and the sums are
    // made again from the seed spans that agree with it.
    set->reference = median_of_seed(*set);
    set->counted = 0;
    set->ticks = 0;
    for (uint8_t i = 0; i < SPAN_SET_SEED; ++i) {
      if (agrees(set->reference, set->seed[i])) count(set, set->seed[i]);
    }
    set->last_counted = agrees(set->reference, ticks);
    return;
  }
  set->taken += 1;
  set->last_counted = agrees(set->reference, ticks);
  if (set->last_counted) count(set, ticks);
}

void span_set_take(SpanSet* set, const LineSpan& span) {
  if (span_wrapped(span)) {
    set->wrapped += 1;
    return;
  }
  span_set_add(set, span.ticks);
  if (!set->last_counted) return;
  set->lines += span.line;
  set->singles += 1;
}

uint16_t span_set_outliers(const SpanSet& set) { return static_cast<uint16_t>(set.taken - set.counted); }

Extended span_set_mean(const SpanSet& set) {
  return ext_div(ext_from_u32(set.ticks), ext_from_u32(set.counted));
}

Extended span_set_variance(const SpanSet& set) {
  // While seeding (a phase ended before 16 spans) the spread is not known.
  if (set.reference == 0) return ext_from_i16(-1);
  return variance_of(set.counted, set.sum_d, set.sum_d2);
}
