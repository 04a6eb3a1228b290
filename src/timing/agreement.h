// Whether the spans of a phase agree as well as this PC's sampling lets
// them, and how uncertain the figure they give is.
//
// Each of a span's four samples is late by up to one pass of the edge wait
// after its edge, and by up to one tick in the counter's reading: with the
// offsets independent, a span's variance is 4 x (pass^2 + 1) / 12 ticks^2.
// Spans that scatter much more than that were not timed by the signal alone.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"

// More than this share of spans off by half a line (a frame) or more: the
// pulses are missed so often, or the processor taken away so often, that
// the spans left cannot be taken for a fair sample. A third: a poll that
// loses a third of its spans misses about one pulse in 500, so it barely
// reaches the pulse, and the spans it keeps are those whose reads happened
// to fall into it; a virtual machine descheduled for 300 us every 20 ms
// (a busy host) loses about a quarter of a VGA's line spans and still
// gives its figures.
constexpr uint8_t OUTLIER_SHARE_DIVISOR = 3;
// Spans whose standard deviation exceeds this many times what the sampling
// allows: the noise of the poll alone cannot make them.
constexpr uint8_t SPREAD_FACTOR = 3;
// A figure less certain than this is not printed.
constexpr uint16_t MOST_PPM = 1000;

bool too_many_outliers(uint16_t taken, uint16_t outliers);

// pass_ticks: the time of one pass of an edge wait, in ticks.
Extended sampling_variance(const Extended& pass_ticks);
// A span's variance as its uncertainty takes it: never below what the
// counter's reading alone gives four samples (4 x 1/12 tick^2), which spans
// that all read the same (a raster and a poll locked to one clock) do not
// show.
Extended at_least_counter_steps(const Extended& variance);

// Whether a variance (ticks^2) is wider than the sampling allows.
bool wider_than_sampling(const Extended& variance, const Extended& pass_ticks);

// The sample variance of n values from their sums about any fixed value:
// (sum2 - sum^2 / n) / (n - 1); negative when n is below 2.
Extended variance_of(uint16_t n, int32_t sum, uint32_t sum2);

// 10^6 x sqrt(variance) / value: a standard deviation as parts per million.
Extended ppm_of(const Extended& variance, const Extended& value);

// The square root by Newton's iteration, to within an ulp or two; 0 for 0
// and for anything not positive.
Extended ext_square_root(const Extended& value);

// The pass of an edge wait in microseconds, for the messages.
double pass_microseconds(const Extended& pass_ticks);
