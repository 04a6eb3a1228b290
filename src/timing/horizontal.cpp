#include "timing/horizontal.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/agreement.h"
#include "timing/signal_check.h"
#include "timing/span_set.h"
#include "timing/span_timer.h"
#include "timing/span_verdict.h"

namespace {

enum : uint8_t { SPANS_SOUND, SAMPLED_LATE, THROUGH_BLANKING };

// What the mean span and the mean single line (T0 to T1) say of the spans.
//
// A PC that takes longer than a line and its pulse from one sample to the
// next wait's first reads (an 8088 reading a VGA: 223 clocks against a line
// of 152) takes T1 a line or more after the edge that follows T0: the single
// line then measures two or more. The mean single line against the span's
// 192 lines, with a quarter of a line of room: the samples' offsets average
// out in the mean. This comes first, as such a single line also hides the
// blanking below.
//
// A span that runs through vertical blanking (a raster that shows fewer
// lines than the 196 edges a span waits for) takes its last edges from the
// next frame: it then holds the blank lines too, far more than 192 of its
// single lines. The single lines' offsets need not average out (a CGA's
// raster and an 8088's poll run from one crystal), so each may be off by two
// passes and two ticks: 192 such errors is the room the test leaves, and one
// line more.
uint8_t line_span_fault(const SpanSet& set, uint16_t pass256) {
  if (set.counted == 0 || set.singles == 0) return SPANS_SOUND;
  uint32_t span = set.ticks / set.counted;
  uint32_t line = set.lines / set.singles;
  if (4u * LINES_PER_SPAN * line > 5u * span) return SAMPLED_LATE;
  uint32_t offsets = 2u * LINES_PER_SPAN * (pass256 / POLL_PASSES_TIMED + 2u);
  return span > (LINES_PER_SPAN + 1u) * line + offsets ? THROUGH_BLANKING : SPANS_SOUND;
}

// Whether the spans give a line rate, with the message if not; *ppm its
// uncertainty if so.
[[gnu::noinline]] PhaseEnd judge_line_phase(AdapterKind kind, const SpanSet& set, uint16_t pass256,
                                            const Extended& pass_ticks, double* ppm) {
  PhaseEnd verdict = judge_line_spans(kind, set, set.wrapped, pass_ticks, "line rate");
  if (verdict != PhaseEnd::measured) return verdict;
  uint8_t fault = line_span_fault(set, pass256);
  if (fault == SAMPLED_LATE) {
    print_message("line spans on %03Xh sampled a line late; line rate not measured.\n", status_port(kind));
    return PhaseEnd::no_value;
  }
  if (fault == THROUGH_BLANKING) {
    print_message("the raster on %03Xh shows fewer than %u lines a frame: line spans run "
                  "through vertical blanking; line rate not measured.\n",
                  status_port(kind), LINES_PER_SPAN + 4);
    return PhaseEnd::no_value;
  }
  Extended uncertainty = mean_ppm(set, pass_ticks);
  if (!certain_enough(uncertainty, "line rate")) return PhaseEnd::no_value;
  *ppm = ext_to_double(uncertainty);
  return PhaseEnd::measured;
}

// The line rate in kHz: FLD m64, FDIV by 1000, FST m64, with 1000 converted
// once for the phase (`thousand`), not at each progress line (some 1,300
// clocks on an 8088).
double kilohertz(double hz, const Extended& thousand) {
  return ext_to_double(ext_div(ext_from_double(hz), thousand));
}

}  // namespace

Measured measure_horizontal(AdapterKind kind, bool auto_stop, uint16_t pass256, const Extended& pass_ticks) {
  SpanSet set{};
  Measured result = {0, PhaseEnd::no_value, 0};
  uint16_t spans = 0;
  const Extended thousand = ext_from_u16(1000);
  // The 16-bit span count wraps to 0 after 65535 spans, which ends the phase.
  while (++spans != 0) {
    LineSpan span{};
    result.end = checked_line_span(kind, spans, &span);
    if (result.end != PhaseEnd::measured) return result;
    span_set_take(&set, span);
    if (spans % HORIZONTAL_ESTIMATE_SPANS != 0) continue;

    if (set.counted != 0) {
      result.hz = line_rate(set.counted, set.ticks);
      print_stderr("Horizontal frequency: %10.6lf kHz\r", kilohertz(result.hz, thousand));
    }

    if (key_waiting()) break;
    if (spans >= HORIZONTAL_AUTO_STOP_SPANS && auto_stop) break;
  }
  result.end = judge_line_phase(kind, set, pass256, pass_ticks, &result.ppm);
  if (result.end == PhaseEnd::measured) {
    print_stdout("Horizontal frequency: %10.6lf kHz\n", kilohertz(result.hz, thousand));
  }
  return result;
}
