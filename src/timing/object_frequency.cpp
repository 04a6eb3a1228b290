#include "timing/object_frequency.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "timing/span_timer.h"

namespace {

struct Bin {
  uint32_t spans;
  uint32_t ticks;
};

long double magnitude(long double value) { return value < 0 ? -value : value; }

bool rates_differ(double rate_base, double rate_alt) {
  return magnitude(static_cast<long double>(rate_base) - rate_alt) >= HT_MIN_EFFECT * rate_base;
}

}  // namespace

HorizontalTotals horizontal_totals(uint8_t ht_found) {
  if (ht_found < 0xF0) return {ht_found, static_cast<uint8_t>(ht_found + 14), 14};
  return {0xF8, 0xFF, 7};
}

ObjectFrequency measure_object_frequency(AdapterKind kind, bool auto_stop) {
  ObjectFrequency result{};
  uint16_t index_port = crtc_index_port(kind);

  uint8_t found = crtc_read(index_port, CRTC_HORIZONTAL_TOTAL);
  result.ht_read_back = found != 0xFF;
  result.ht_found = result.ht_read_back ? found : horizontal_total_fallback(kind);
  // A VGA protects registers 0x00-0x07 while bit 7 of register 0x11 is set.
  uint8_t retrace_end = crtc_read(index_port, CRTC_VERTICAL_RETRACE_END);
  crtc_write(index_port, CRTC_VERTICAL_RETRACE_END,
             static_cast<uint8_t>(retrace_end & ~CRTC_PROTECT_0_TO_7));
  result.ht = horizontal_totals(result.ht_found);

  // Each bin must only hold lines of one length: when the register may not
  // hold ht.base already, it gets it before the first span.
  if (!result.ht_read_back || result.ht.base != result.ht_found) {
    crtc_write(index_port, CRTC_HORIZONTAL_TOTAL, result.ht.base);
  }

  Bin base{0, 0};
  Bin alt{0, 0};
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
    Bin& bin = (iteration & OBJECT_BIN_BIT) != 0 ? alt : base;
    bin.spans += 1;
    bin.ticks += ticks;
    if (iteration % OBJECT_ESTIMATE_SPANS != 0 || alt.ticks == 0 || base.ticks == 0) continue;

    rate_alt = line_rate(alt.spans, alt.ticks);
    result.rate_base = line_rate(base.spans, base.ticks);
    long double quotient = static_cast<long double>(rate_alt) * result.rate_base /
                           (static_cast<long double>(result.rate_base) - rate_alt);
    result.clock.hz = static_cast<double>(quotient * result.ht.step);
    computed = true;
    result.has_estimate = rates_differ(result.rate_base, rate_alt);
    if (result.has_estimate) {
      print_stderr("Object     frequency: %10.6lf MHz\r",
                   static_cast<double>(static_cast<long double>(result.clock.hz) / 1000000));
    }

    if (key_waiting()) break;
    if (iteration >= OBJECT_AUTO_STOP_SPANS && auto_stop) break;
  }

  if (!computed) {
    print_stderr("RASTIMER: the line spans gave no ticks; object frequency not measured.\n");
    result.clock.end = PhaseEnd::no_value;
  } else if (!result.has_estimate) {
    print_stderr(
        "RASTIMER: the Horizontal Total register (CRTC 00h) had no effect on the line length; "
        "object frequency not measured.\n");
    result.clock.end = PhaseEnd::no_value;
  } else {
    print_stdout("Object     frequency: %10.6lf MHz\n",
                 static_cast<double>(static_cast<long double>(result.clock.hz) / 1000000));
    result.clock.end = PhaseEnd::measured;
  }
  return result;
}

uint8_t horizontal_total_to_restore(const ObjectFrequency& object, double hz_line) {
  if (object.ht_read_back || !object.has_estimate) return object.ht_found;
  long double chars_found = static_cast<long double>(object.clock.hz) / hz_line;
  long double chars_base = static_cast<long double>(object.clock.hz) / object.rate_base;
  long double value = object.ht.base + (chars_found - chars_base);
  if (!(value > -0.25L && value < 254.25L)) return object.ht_found;
  long double whole = static_cast<long double>(static_cast<int16_t>(value + 0.5L));
  if (magnitude(value - whole) >= 0.25L) return object.ht_found;
  return static_cast<uint8_t>(static_cast<int16_t>(whole));
}

void restore_horizontal_total(AdapterKind kind, uint8_t ht_found) {
  crtc_write(crtc_index_port(kind), CRTC_HORIZONTAL_TOTAL, ht_found);
}
