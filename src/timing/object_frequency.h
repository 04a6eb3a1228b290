// The object (character) clock: every line is lengthened by a known number of
// character clocks through the Horizontal Total register (CRTC 00h), and the
// clock follows from the line rates at both lengths:
//   1 / rate_alt - 1 / rate_base = ht_step / hz_object.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"
#include "timing/adapter_kind.h"
#include "timing/phase_end.h"

constexpr uint16_t OBJECT_ESTIMATE_SPANS = 16;
constexpr uint16_t OBJECT_AUTO_STOP_SPANS = 4096;
// The register is switched every 32 spans, so the schedule repeats every 64
// and bit 5 of the iteration number tells the bin.
constexpr uint16_t OBJECT_BIN_BIT = 32;
static_assert((OBJECT_BIN_BIT & (OBJECT_BIN_BIT - 1)) == 0, "the bin is one bit of the iteration number");
// Two line rates closer than this (relative) mean the register changed
// nothing: the smallest real change is 7 characters in 262, 2.7 %; the noise
// of the rates is below 0.01 %. 0.005 to 64 bits: 0xA3D70A3D70A3D70A x 2^-71.
constexpr Extended HT_MIN_EFFECT = {0xA3D70A3D70A3D70Aull, EXT_EXPONENT_BIAS - 8, false};

struct HorizontalTotals {
  uint8_t base;
  uint8_t alt;
  uint8_t step;
};

// The two register values timed, and their distance in character clocks.
HorizontalTotals horizontal_totals(uint8_t ht_found);

// The phase's result has the shape of the other phases' (Measured: the
// value and how the phase ended), with what the restore needs beside it.
struct ObjectFrequency {
  Measured clock;      // hz_object
  double rate_base;    // line rate with register 0x00 at ht.base
  uint8_t ht_found;    // what the phase started from (timing/horizontal_total.h)
  bool ht_read_back;   // the register's read was believed; ht_found is that read
  uint8_t ht_fallback; // written back when neither a read nor the measurement gives the value
  bool has_estimate;   // clock.hz and rate_base come from rates that differ
  uint8_t retrace_end;         // register 0x11 as read
  bool retrace_end_read_back;  // false where it does not read back or read 0xFF: it was not written
  HorizontalTotals ht;
};

// *hz_object = (rate_alt x rate_base) / (rate_base - rate_alt) x step, the
// quotient kept to 64 bits until the last product is rounded to double.
// Returns whether the rates differ by HT_MIN_EFFECT of rate_base or more.
bool object_clock(double rate_base, double rate_alt, uint8_t step, double* hz_object);

// hz_line: the line rate the horizontal phase measured, against which a
// read of register 0x00 is judged. Leaves register 0x00 at the last value
// written and, where register 0x11 reads back, its bit 7 cleared; a key
// that ended the loop stays in the buffer. The bins' spans that disagree
// with the others are not counted; too many of them, a scatter wider than
// the poll (pass_ticks) allows, a span that wrapped the counter, a clock at
// or below zero, or an uncertainty over 1000 ppm give no value, with the
// message.
ObjectFrequency measure_object_frequency(AdapterKind kind, bool auto_stop, double hz_line,
                                         const Extended& pass_ticks);
