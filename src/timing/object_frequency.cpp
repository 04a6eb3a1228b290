#include "timing/object_frequency.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/words.h"
#include "timing/agreement.h"
#include "timing/horizontal_total.h"
#include "timing/length_bins.h"
#include "timing/signal_check.h"
#include "timing/span_timer.h"
#include "timing/span_verdict.h"

namespace {

// The clock in MHz, as the progress line (ending in '\r') and the result
// line ('\n').
constexpr char CLOCK_LINE[] = "Object     frequency: %10.6lf MHz%c";

// Both bins' spans must agree, each within itself.
[[gnu::noinline]] PhaseEnd judge_bins(AdapterKind kind, const LengthBins& bins, uint16_t wrapped, const Extended& pass_ticks) {
  PhaseEnd verdict = judge_line_spans(kind, bins.base.set, wrapped, pass_ticks, "object frequency");
  if (verdict != PhaseEnd::measured) return verdict;
  return judge_line_spans(kind, bins.alt.set, 0, pass_ticks, "object frequency");
}

// 1 / hz_object is (mean_alt - mean_base) / (step x K_LINE): its relative
// error is that of the difference of the two means.
[[gnu::noinline]] Extended object_ppm(const LengthBins& bins, const Extended& pass_ticks) {
  Extended variance = ext_add(variance_of_mean(bins.base.set, pass_ticks), variance_of_mean(bins.alt.set, pass_ticks));
  Extended gap = ext_abs(ext_sub(span_set_mean(bins.alt.set), span_set_mean(bins.base.set)));
  return ppm_of(variance, gap);
}

// A clock at or below zero, or not finite, is a fault of the measurement:
// told from the double's bits, as the DOS builds have no floating point.
[[gnu::noinline]] bool object_clock_possible(double hz_object) {
  // The sign and the exponent field lie in the top word.
  uint64_t bits = __builtin_bit_cast(uint64_t, hz_object);
  uint16_t top = top_word(bits);
  bool positive = (top & 0x8000) == 0 && bits != 0;
  bool finite = (top & 0x7FF0) != 0x7FF0;
  if (positive && finite) return true;
  print_message("the object frequency came out as %.6f MHz, which no CRT controller "
                "gives; not printed.\n",
                ext_quotient(hz_object, 1000000.0));
  return false;
}

// The clock from the two bins' counted spans, shown as a progress line.
[[gnu::noinline]] void estimate_clock(const LengthBins& bins, ObjectFrequency* result) {
  double rate_alt = line_rate(bins.alt.set.counted, bins.alt.set.ticks);
  result->rate_base = line_rate(bins.base.set.counted, bins.base.set.ticks);
  result->has_estimate = object_clock(result->rate_base, rate_alt, result->ht.step, &result->clock.hz);
  if (result->has_estimate) print_stderr(CLOCK_LINE, ext_quotient(result->clock.hz, 1000000.0), '\r');
}

// Whether the bins give a clock, with the message if not, and the result
// line and the uncertainty if so.
[[gnu::noinline]] void judge_object_phase(AdapterKind kind, const LengthBins& bins, uint16_t wrapped,
                                          bool computed, const Extended& pass_ticks, ObjectFrequency* result) {
  result->clock.end = PhaseEnd::no_value;
  // A line length that never left the base level leaves the alternate bin
  // empty, and no estimate is made.
  if (!computed || !result->has_estimate) {
    print_message(
        "the Horizontal Total register (CRTC 00h) had no effect on the line length; "
        "object frequency not measured.\n");
    return;
  }
  if (judge_bins(kind, bins, wrapped, pass_ticks) != PhaseEnd::measured) return;
  Extended ppm = object_ppm(bins, pass_ticks);
  if (!object_clock_possible(result->clock.hz) || !certain_enough(ppm, "object frequency")) return;
  print_stdout(CLOCK_LINE, ext_quotient(result->clock.hz, 1000000.0), '\n');
  result->clock.ppm = ext_to_double(ppm);
  result->clock.end = PhaseEnd::measured;
}

}  // namespace

HorizontalTotals horizontal_totals(uint8_t ht_found) {
  if (ht_found < 0xF0) return {ht_found, static_cast<uint8_t>(ht_found + 14), 14};
  return {0xF8, 0xFF, 7};
}

ObjectFrequency measure_object_frequency(AdapterKind kind, bool auto_stop, double hz_line,
                                         const Extended& pass_ticks) {
  ObjectFrequency result{};
  uint16_t index_port = crtc_index_port(kind);
  read_crtc_registers(kind, hz_line, &result);

  // Each bin must only hold lines of one length: when the register may not
  // hold ht.base already, it gets it before the first span.
  if (!result.ht_read_back || result.ht.base != result.ht_found) {
    crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.base);
  }

  LengthBins bins{};
  bool computed = false;
  uint16_t wrapped = 0;
  uint16_t iteration = 0;
  // The 16-bit iteration number wraps to 0 after 65535, which ends the loop.
  while (++iteration != 0) {
    if (iteration % (2 * OBJECT_BIN_BIT) == 0) crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.base);
    if (iteration % (2 * OBJECT_BIN_BIT) == OBJECT_BIN_BIT) {
      crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.alt);
    }

    LineSpan span{};
    result.clock.end = checked_line_span(kind, iteration, &span);
    if (result.clock.end != PhaseEnd::measured) return result;
    if (span_wrapped(span)) ++wrapped;
    bin_span(&bins, iteration, span.ticks);
    // The stop tests come every 16 spans from the first switch on, also
    // while a bin is still empty (a register that has had no effect yet).
    if (iteration % OBJECT_ESTIMATE_SPANS != 0 || iteration < OBJECT_BIN_BIT) continue;
    if (bins.alt.set.ticks != 0 && bins.base.set.ticks != 0) {
      estimate_clock(bins, &result);
      computed = true;
    }

    if (key_waiting()) break;
    if (iteration >= OBJECT_AUTO_STOP_SPANS && auto_stop) break;
  }

  judge_object_phase(kind, bins, wrapped, computed, pass_ticks, &result);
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
