// The frame rate: spans of 1, 2, 4, 8 and then 16 frames, each rebuilt past
// the counter's 16 bits from the mean frame period measured so far.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"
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
// when the spans add up to 2^31 ticks. A first span of 0 ticks, a tick total
// that wrapped, or a frame rate that gives no raster's lines per frame at
// hz_line gives no value and no result line.
// Spans off the others' period by more than twelve passes and ticks (frame
// pulses missed, the processor taken away) are not counted; too many of them, or
// counted spans that scatter wider than the poll (pass256: the ticks of
// POLL_PASSES_TIMED passes; pass_ticks: of one) allows, or an
// uncertainty over 1000 ppm, give no value. hz_line 0: the line rate is not
// known (its phase gave none), and the lines per frame are not tested.
Measured measure_vertical(AdapterKind kind, bool auto_stop, double hz_line, uint16_t pass256,
                          const Extended& pass_ticks);
