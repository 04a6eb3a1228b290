// The frame rate: spans of 1, 2, 4, 8 and then 16 frames, each rebuilt past
// the counter's 16 bits from the mean frame period measured so far.
#pragma once

#include <stdint.h>

#include "timing/adapter_kind.h"
#include "timing/phase_end.h"

constexpr uint16_t MAX_SPAN_FRAMES = 16;
// Largest |expected - rebuilt| that passes without a warning: about 0.84 ms.
constexpr int32_t SPAN_TOLERANCE = 1000;
constexpr uint32_t AUTO_STOP_FRAMES = 256;
constexpr uint32_t TICK_TOTAL_LIMIT = 0x80000000u;

// The length of a span whose 16-bit reading lost whole multiples of 65536
// ticks: the number congruent to the reading that lies nearest the expected
// length (a tie goes to the larger). *residual is expected minus the result.
uint32_t rebuild_span(uint16_t reading, uint32_t expected_ticks, int16_t* residual);

// A frame rate in Hz: frames x PIT_HZ / ticks, the product and the quotient
// formed in extended precision and rounded to double.
double frame_rate(uint32_t frames, uint32_t ticks);

// Ends on a waiting key (left in the buffer), with auto_stop after the span
// that brings the frames to 256 or more (271: 1 + 2 + 4 + 8 + 16 x 16), or
// when the spans add up to 2^31 ticks. A first span of 0 ticks
// gives no value.
Measured measure_vertical(AdapterKind kind, bool auto_stop);
