#include "timing/length_bins.h"

#include "timing/object_frequency.h"
#include "timing/span_timer.h"

namespace {

// Span lengths, their means and the distances between them fit 16 bits;
// the tests below divide once where a product would take a 32-bit multiply.
uint16_t distance(uint16_t a, uint16_t b) { return a > b ? static_cast<uint16_t>(a - b) : static_cast<uint16_t>(b - a); }

uint16_t mean_of(const Bin& bin) { return static_cast<uint16_t>(bin.ticks / bin.spans); }

// Within a LENGTH_LEFT_DIVISOR-th of the level's mean: distance x 100 <= mean.
bool at_level(const Bin& level, uint16_t ticks) {
  uint16_t mean = mean_of(level);
  return distance(ticks, mean) <= mean / LENGTH_LEFT_DIVISOR;
}

// gap: the ticks between the two lengths' spans, 192 times the change of one
// line. A span that caught even one line at the other length is off by
// gap / 192; one within half of that has the length: distance x 384 < gap,
// as distance <= (gap - 1) / 384 in whole numbers.
bool same_length(uint16_t a, uint16_t b, uint16_t gap) {
  return gap != 0 && distance(a, b) <= (gap - 1u) / (2u * LINES_PER_SPAN);
}

void add(Bin* bin, uint16_t ticks) {
  bin->spans += 1;
  bin->ticks += ticks;
  span_set_add(&bin->set, ticks);
}

}  // namespace

void bin_span(LengthBins* bins, uint16_t iteration, uint16_t ticks) {
  if (iteration == 1) {
    *bins = LengthBins{};
    bins->before.spans = 1;
    bins->before.ticks = ticks;
    bins->settle = Settle::old_length;
  } else if (iteration % OBJECT_BIN_BIT == 0) {
    // Register 0x00 was just written. The spans held back since the start
    // were of base length if nothing ever left their level.
    if (iteration == OBJECT_BIN_BIT && bins->settle == Settle::old_length) {
      for (uint8_t i = 0; i < bins->held_spans; ++i) add(&bins->base, bins->held[i]);
    }
    bins->before = (iteration & OBJECT_BIN_BIT) != 0 ? bins->base : bins->alt;
    // A bin still empty gives no level to leave: the register had no effect
    // so far, and the spans count as they come.
    bins->settle = bins->before.spans == 0 ? Settle::settled : Settle::old_length;
    bins->first_since_switch = true;
  }

  Bin* bin = (iteration & OBJECT_BIN_BIT) != 0 ? &bins->alt : &bins->base;
  bool first = bins->first_since_switch;
  bins->first_since_switch = false;
  if (bins->settle == Settle::settled) {
    add(bin, ticks);
  } else if (at_level(bins->before, ticks)) {
    if (iteration < OBJECT_BIN_BIT) {
      bins->held[bins->held_spans] = ticks;
      bins->held_spans += 1;
    }
  } else if (bins->settle == Settle::old_length && first && bin->spans == 0) {
    add(bin, ticks);  // counted at once: the first estimate needs it
    bins->candidate = ticks;
    bins->settle = Settle::candidate;
  } else if (bins->settle == Settle::old_length && first) {
    uint16_t mean = mean_of(*bin);
    if (same_length(ticks, mean, distance(mean, mean_of(bins->before)))) add(bin, ticks);
    bins->settle = Settle::settled;
  } else if (bins->settle == Settle::old_length) {
    bins->settle = Settle::settled;  // this span may straddle the change
  } else {
    if (!same_length(ticks, bins->candidate, distance(ticks, mean_of(bins->before)))) {
      // The candidate straddled the change: it was the bin's only span.
      bin->spans -= 1;
      bin->ticks -= bins->candidate;
      bin->set = SpanSet{};
    }
    add(bin, ticks);
    bins->settle = Settle::settled;
  }
}
