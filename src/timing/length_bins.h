// The two bins of the object-frequency phase, each holding spans of one line
// length only.
//
// Register 0x00 is switched every 32 spans. A controller may apply a write
// at the next character or much later (DOSBox's CGA-class machines about
// 50 ms after it), so after a switch the first spans may still run at the
// old length, and one span may straddle the change. The rule: after a
// switch, a span enters its bin only once the line length has left the
// other bin's level (by more than 1 %; the smallest real change is 7
// characters in 262, 2.7 %). The first span that left is kept only if it is
// the first span after the write and has the length of the spans already in
// its bin (or, while the bin is still empty, of the next span): a span that
// left later, or one that does not match, may straddle the change and is
// dropped. From then on every span of the period counts.
//
// Before the first switch the register holds the value found, or ht.base
// written just before the first span: the first span gives the level to
// leave, and the spans at that level are held back. They join the base bin
// at the first switch if the length never left it (the write changed
// nothing), else they are dropped.
#pragma once

#include <stdint.h>

#include "timing/object_frequency.h"
#include "timing/span_set.h"

// The spans a bin took, all of them (for the levels the rule compares
// with), and in `set` the same spans with those that disagree with the
// others (missed pulses, a processor taken away) told apart: the rates come
// from the set's counted spans.
struct Bin {
  uint16_t spans;  // at most 65535: the object phase's iterations are 16-bit
  uint32_t ticks;
  SpanSet set;
};

enum class Settle : uint8_t {
  old_length,  // no span since the switch has left the other bin's level
  candidate,   // the first after the write has, into an empty bin: the next must confirm it
  settled,     // every span counts
};

struct LengthBins {
  Bin base;    // spans of iterations with bit 5 clear
  Bin alt;     // bit 5 set
  Bin before;  // the level the line had before the last switch
  uint16_t held[OBJECT_BIN_BIT];  // first-period spans at the level of the first span
  uint8_t held_spans;
  Settle settle;
  bool first_since_switch;
  uint16_t candidate;
};

// A span differs from a level when it is more than 1 % off its mean.
constexpr uint16_t LENGTH_LEFT_DIVISOR = 100;
// Two spans have one length when they differ by less than half the change
// of one line (14 characters: 2.6 ticks on a VGA in mode 3, 4.3 on a CGA),
// so that a span that caught a single line at the old length is dropped;
// the four samples of a span are each late by less than one poll pass,
// which keeps two spans of one length within about 2 ticks.

// Puts the span of this iteration (1 to 65535) where the rule says.
void bin_span(LengthBins* bins, uint16_t iteration, uint16_t ticks);
