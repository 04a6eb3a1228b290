#include "timing/horizontal.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/span_timer.h"

Measured measure_horizontal(AdapterKind kind, bool auto_stop) {
  uint32_t tick_total = 0;
  uint16_t spans = 0;
  double hz_line = 0;
  // The 16-bit span count wraps to 0 after 65535 spans, which ends the phase.
  while (++spans != 0) {
    uint16_t ticks = 0;
    if (!line_span(kind, &ticks)) return {0, PhaseEnd::signal_lost};
    tick_total += ticks;
    if (spans % HORIZONTAL_ESTIMATE_SPANS != 0) continue;

    if (tick_total == 0) {
      print_stderr("RASTIMER: PIT channel 0 does not count; run ended.\n");
      return {0, PhaseEnd::no_value};
    }
    hz_line = line_rate(spans, tick_total);
    print_stderr("Horizontal frequency: %10.6lf kHz\r", ext_quotient(hz_line, 1000.0));

    if (key_waiting()) break;
    if (spans >= HORIZONTAL_AUTO_STOP_SPANS && auto_stop) break;
  }
  print_stdout("Horizontal frequency: %10.6lf kHz\n", ext_quotient(hz_line, 1000.0));
  return {hz_line, PhaseEnd::measured};
}
