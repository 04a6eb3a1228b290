// Line spans that must all have one length (the line phase's, or one bin of
// the object phase's), and what tells how well they agree.
//
// A span that missed a line pulse (a poll slower than the pulse) is a whole
// line longer or shorter than its neighbours; one that the processor was
// taken away in (a virtual machine descheduled, a system-management
// interrupt) is longer or shorter by up to the time it was away. Such a span
// lies more than half a line from the others' length and is not counted.
//
// The length to compare with is the median of the first SPAN_SET_SEED spans:
// until that many have come, all of them count; then those more than half a
// line from their median are taken out, and from then on every span is
// compared with it. A median of 16 stays right while fewer than half of them
// are off, where a first span or a mean would follow a single bad one.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"
#include "timing/span_timer.h"

constexpr uint8_t SPAN_SET_SEED = 16;

struct SpanSet {
  uint16_t seed[SPAN_SET_SEED];  // the first spans, in the order taken
  uint16_t reference;  // the median of the seed; 0 while seeding
  uint16_t taken;      // every span offered (a phase takes at most 65535)
  uint16_t counted;    // spans that agree (while seeding: every span)
  uint32_t ticks;      // their total
  // Sums over the counted spans of d = span - reference, for their spread:
  // |d| is at most half a line, 171 ticks at 3495 Hz, so that 65535 of its
  // squares fit 32 bits.
  int32_t sum_d;
  uint32_t sum_d2;
  uint16_t shortest;  // of every span taken
  uint16_t longest;
  bool last_counted;  // whether the span taken last was counted
  // Through span_set_take: spans left out since they wrapped the counter,
  // and the single lines (T0 - T1) of the spans counted as they came.
  uint16_t wrapped;
  uint16_t singles;
  uint32_t lines;
};

void span_set_add(SpanSet* set, uint16_t ticks);
// A line span as the line phase takes it: left out (and counted as wrapped)
// when its long interval wrapped the counter, else added, its single line
// kept when it counts.
void span_set_take(SpanSet* set, const LineSpan& span);

// Spans taken that were not counted.
uint16_t span_set_outliers(const SpanSet& set);
// The spans' sample variance in ticks squared; negative when fewer than two
// are counted, or while seeding.
Extended span_set_variance(const SpanSet& set);
// The mean of the counted spans in ticks.
Extended span_set_mean(const SpanSet& set);
