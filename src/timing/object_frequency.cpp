#include "timing/object_frequency.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "timing/horizontal_total.h"
#include "timing/length_bins.h"
#include "timing/signal_check.h"
#include "timing/span_timer.h"

HorizontalTotals horizontal_totals(uint8_t ht_found) {
  if (ht_found < 0xF0) return {ht_found, static_cast<uint8_t>(ht_found + 14), 14};
  return {0xF8, 0xFF, 7};
}

ObjectFrequency measure_object_frequency(AdapterKind kind, bool auto_stop, double hz_line) {
  ObjectFrequency result{};
  uint16_t index_port = crtc_index_port(kind);
  read_crtc_registers(kind, hz_line, &result);

  // Each bin must only hold lines of one length: when the register may not
  // hold ht.base already, it gets it before the first span.
  if (!result.ht_read_back || result.ht.base != result.ht_found) {
    crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.base);
  }

  LengthBins bins{};
  const Bin& base = bins.base;
  const Bin& alt = bins.alt;
  double rate_alt = 0;
  bool computed = false;
  uint16_t iteration = 0;
  // The 16-bit iteration number wraps to 0 after 65535, which ends the loop.
  while (++iteration != 0) {
    if (iteration % (2 * OBJECT_BIN_BIT) == 0) crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.base);
    if (iteration % (2 * OBJECT_BIN_BIT) == OBJECT_BIN_BIT) {
      crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.alt);
    }

    uint16_t ticks = 0;
    if (!line_span(kind, &ticks)) {
      result.clock.end = PhaseEnd::signal_lost;
      return result;
    }
    result.clock.end = check_line_span(kind, ticks);
    if (result.clock.end != PhaseEnd::measured) return result;
    if (iteration % OBJECT_ESTIMATE_SPANS == 0) result.clock.end = check_status_port(kind);
    if (result.clock.end != PhaseEnd::measured) return result;
    bin_span(&bins, iteration, ticks);
    // The stop tests come every 16 spans from the first switch on, also
    // while a bin is still empty (a register that has had no effect yet).
    if (iteration % OBJECT_ESTIMATE_SPANS != 0 || iteration < OBJECT_BIN_BIT) continue;
    if (alt.ticks != 0 && base.ticks != 0) {
      rate_alt = line_rate(alt.spans, alt.ticks);
      result.rate_base = line_rate(base.spans, base.ticks);
      result.has_estimate = object_clock(result.rate_base, rate_alt, result.ht.step, &result.clock.hz);
      computed = true;
      if (result.has_estimate) {
        print_stderr("Object     frequency: %10.6lf MHz\r", ext_quotient(result.clock.hz, 1000000.0));
      }
    }

    if (key_waiting()) break;
    if (iteration >= OBJECT_AUTO_STOP_SPANS && auto_stop) break;
  }

  // A line length that never left the base level leaves the alternate bin
  // empty, and no estimate is made.
  if (!computed || !result.has_estimate) {
    print_stderr(
        "RASTIMER: the Horizontal Total register (CRTC 00h) had no effect on the line length; "
        "object frequency not measured.\n");
    result.clock.end = PhaseEnd::no_value;
  } else {
    print_stdout("Object     frequency: %10.6lf MHz\n", ext_quotient(result.clock.hz, 1000000.0));
    result.clock.end = PhaseEnd::measured;
  }
  return result;
}

bool object_clock(double rate_base, double rate_alt, uint8_t step, double* hz_object) {
  Extended base = ext_from_double(rate_base);
  Extended alt = ext_from_double(rate_alt);
  Extended difference = ext_sub(base, alt);
  Extended quotient = ext_div(ext_mul(alt, base), difference);
  *hz_object = ext_to_double(ext_mul(quotient, ext_from_u16(step)));
  return ext_less_equal(ext_mul(HT_MIN_EFFECT, base), ext_abs(difference));
}
