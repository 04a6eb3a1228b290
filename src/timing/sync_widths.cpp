#include "timing/sync_widths.h"

#include "runtime/extended.h"
#include "timing/agreement.h"
#include "timing/span_timer.h"

namespace {

struct Sums {
  Extended sum;
  Extended sum2;
};

// The mean of WIDTH_FRAMES values and its standard error, sqrt of the
// sample variance / n, both times scale.
Width width_of(const Sums& sums, const Extended& scale) {
  Extended n = ext_from_u16(WIDTH_FRAMES);
  Extended mean = ext_div(sums.sum, n);
  Extended spread = ext_sub(sums.sum2, ext_mul(mean, sums.sum));
  Extended variance = ext_div(spread, ext_mul(n, ext_from_u16(WIDTH_FRAMES - 1)));
  return {ext_to_double(ext_mul(mean, scale)), ext_to_double(ext_mul(ext_square_root(variance), scale))};
}

}  // namespace

bool sync_width(AdapterKind kind, bool vertical_retrace, double scale, Width* width) {
  Sums sums = {};  // both +0
  for (uint16_t frame = 0; frame < WIDTH_FRAMES; ++frame) {
    Extended x;
    if (vertical_retrace) {
      uint16_t ticks = 0;
      if (!retrace_pulse(kind, &ticks)) return false;
      x = ext_from_u16(ticks);
    } else {
      uint32_t reads = 0;
      uint32_t high = 0;
      if (!line_bit_reads(kind, WIDTH_LINES, &reads, &high)) return false;
      x = ext_div(ext_from_u32(high), ext_from_u32(reads));
    }
    sums.sum = ext_add(sums.sum, x);
    sums.sum2 = ext_add(sums.sum2, ext_mul(x, x));
  }
  *width = width_of(sums, ext_from_double(scale));
  return true;
}
