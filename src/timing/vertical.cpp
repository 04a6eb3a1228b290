#include "timing/vertical.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/agreement.h"
#include "timing/signal_check.h"
#include "timing/span_timer.h"
#include "timing/span_verdict.h"

namespace {

constexpr uint8_t FRAME_ROOM_OFFSETS = 12;

// The progress line ends in '\r', the result line in '\n'.
constexpr char FRAME_RATE_LINE[] = "Vertikal   frequency: %10.6lf  Hz%c";

// hz_line is 0 when the line phase gave no figure. Compared in the program's
// own arithmetic: the DOS builds have no floating point.
bool line_known(double hz_line) { return ext_less(ext_from_u16(0), ext_from_double(hz_line)); }

// How far a frame span may be off the frames times the mean period of
// those before it: each of its four samples is late by up to a pass and a
// tick, and so were those of the spans the mean comes from, which add up to
// at most about ten such offsets for a 16-frame span after 15 frames. Twelve
// leave room; a span off by more had a frame pulse missed or the processor
// taken away. On a VGA at 1 us a pass, 26 ticks: less than a line.
[[gnu::noinline]] uint32_t frame_room(uint16_t pass256) {
  // At most 12 x 257 ticks: 16 bits hold it.
  return static_cast<uint16_t>(FRAME_ROOM_OFFSETS * (pass256 / POLL_PASSES_TIMED + 2u));
}

// The frame spans counted: each after the first is compared with its
// frames times the mean period of those counted before it. The spread is
// that of the spans of MAX_SPAN_FRAMES frames alone, about the first of
// them: spans of one length share whatever offset the sampling gives every
// span alike, which a fit through the origin would take for scatter.
struct FrameSpans {
  uint32_t room;          // ticks a span may be off
  uint32_t coarse_frame;  // one frame, for the first span's rebuild
  uint16_t taken;
  uint16_t counted;
  uint32_t frames;
  uint32_t ticks;
  uint16_t longest_counted;  // the spans of MAX_SPAN_FRAMES frames counted
  uint32_t longest_first;    // the first of them
  int32_t sum_d;             // of d = span - longest_first over them
  uint32_t sum_d2;
};

[[gnu::noinline]] bool take_frame_span(FrameSpans* spans, uint16_t reading, uint16_t span_frames) {
  int16_t rebuild_residual = 0;
  uint32_t span_ticks = 0;
  uint32_t expected = spans->coarse_frame * span_frames;
  if (spans->counted != 0) {
    // The mean period in whole ticks: up to a tick a frame short, which the
    // room below allows for.
    expected = span_frames * (spans->ticks / spans->frames);
    span_ticks = rebuild_span(reading, expected, &rebuild_residual);
    uint16_t magnitude = static_cast<uint16_t>(rebuild_residual < 0 ? 0u - static_cast<uint16_t>(rebuild_residual)
                                                                    : static_cast<uint16_t>(rebuild_residual));
    if (magnitude > SPAN_TOLERANCE) print_stderr("Problem reading vertikal frequency.\r\n");
  } else {
    span_ticks = rebuild_span(reading, expected, &rebuild_residual);
  }
  // A mean of a few ticks (a first frame of nearly 65536 ticks read short)
  // can rebuild a span below 0, which wraps the total.
  if (spans->ticks + span_ticks < spans->ticks) {
    print_message("the frame tick total wrapped past 2^32 (a frame near 18.21 Hz "
                  "read short); run ended.\n");
    return false;
  }
  spans->taken += 1;
  if (spans->counted != 0) {
    int32_t residual = static_cast<int32_t>(span_ticks - expected);
    uint32_t magnitude = residual < 0 ? 0u - static_cast<uint32_t>(residual) : static_cast<uint32_t>(residual);
    if (magnitude > spans->room + span_frames) return true;
  }
  if (span_frames == MAX_SPAN_FRAMES) {
    if (spans->longest_counted == 0) spans->longest_first = span_ticks;
    int32_t d = static_cast<int32_t>(span_ticks - spans->longest_first);
    spans->longest_counted += 1;
    spans->sum_d += d;
    // Held once past 2^31 (a spread far wider than any sampling), so that
    // it cannot wrap.
    if (spans->sum_d2 < 0x80000000u) spans->sum_d2 += static_cast<uint32_t>(d * d);
  }
  spans->counted += 1;
  spans->frames += span_frames;
  spans->ticks += span_ticks;
  return true;
}

// Whether the spans give a frame rate, with the message if not; *ppm its
// uncertainty if so.
[[gnu::noinline]] PhaseEnd judge_frame_phase(AdapterKind kind, const FrameSpans& spans, double hz_line,
                                             double hz_frame, const Extended& pass_ticks, double* ppm) {
  uint16_t outliers = static_cast<uint16_t>(spans.taken - spans.counted);
  if (too_many_outliers(spans.taken, outliers)) {
    print_message("frame pulses on %03Xh missed, or the processor taken away: %u of %u "
                  "spans off by over %u ticks; frame rate not measured.\n",
                  status_port(kind), outliers, spans.taken, static_cast<uint16_t>(spans.room));
    return PhaseEnd::no_value;
  }
  // The residuals' spread; with fewer than two, what the sampling allows.
  Extended variance = variance_of(spans.longest_counted, spans.sum_d, spans.sum_d2);
  if (variance.negative) variance = sampling_variance(pass_ticks);
  if (judge_scatter(kind, "frame", variance, pass_ticks, "frame rate") != PhaseEnd::measured) {
    return PhaseEnd::no_value;
  }
  if (line_known(hz_line) && !frame_is_raster(hz_line, hz_frame)) {
    print_message("under %u or over %u lines a frame: no raster (or a frame rate near "
                  "or below 18.21 Hz); run ended.\n",
                  FEWEST_LINES_PER_FRAME, MOST_LINES_PER_FRAME);
    return PhaseEnd::no_value;
  }
  // The spans' sampling errors add up in the total: sqrt(n) x sigma of a span.
  Extended uncertainty =
      ppm_of(ext_mul(at_least_counter_steps(variance), ext_from_u16(spans.counted)), ext_from_u32(spans.ticks));
  if (!certain_enough(uncertainty, "frame rate")) return PhaseEnd::no_value;
  *ppm = ext_to_double(uncertainty);
  return PhaseEnd::measured;
}

}  // namespace

uint32_t rebuild_span(uint16_t reading, uint32_t expected_ticks, int16_t* residual) {
  uint32_t deviation = expected_ticks - reading;
  *residual = static_cast<int16_t>(static_cast<uint16_t>(deviation));
  // The multiple of 65536 nearest to the deviation.
  return reading + ((deviation + 0x8000u) & 0xFFFF0000u);
}

double frame_rate(uint32_t frames, uint32_t ticks) {
  Extended frames_by_pit_hz = ext_mul(ext_from_u32(frames), ext_from_double(PIT_HZ));
  return ext_to_double(ext_div(frames_by_pit_hz, ext_from_u32(ticks)));
}

Measured measure_vertical(AdapterKind kind, bool auto_stop, double hz_line, uint16_t pass256,
                          const Extended& pass_ticks) {
  Measured result = {0, PhaseEnd::signal_lost, 0};
  FrameSpans spans{};
  spans.room = frame_room(pass256);
  // One frame timed in 32 bits tells how often the first span's reading
  // wrapped, on a raster slower than 18.21 Hz; later spans are rebuilt from
  // the mean of those before them.
  if (!frame_ticks_coarse(kind, &spans.coarse_frame)) return result;
  uint16_t span_frames = 1;
  while (spans.ticks < TICK_TOTAL_LIMIT) {
    uint16_t reading = 0;
    if (!frame_span(kind, span_frames, &reading)) {
      result.end = PhaseEnd::signal_lost;
      return result;
    }
    result.end = check_status_port(kind);
    if (result.end != PhaseEnd::measured) return result;
    result.end = PhaseEnd::no_value;
    if (!take_frame_span(&spans, reading, span_frames)) return result;
    if (spans.ticks == 0) {
      print_message("a frame span read 0 ticks; frame rate not measured; run ended.\n");
      return result;
    }
    result.hz = frame_rate(spans.frames, spans.ticks);
    print_stderr(FRAME_RATE_LINE, result.hz, '\r');

    if (key_waiting()) break;
    if (spans.frames >= AUTO_STOP_FRAMES && auto_stop) break;
    if (span_frames < MAX_SPAN_FRAMES) span_frames = static_cast<uint16_t>(span_frames * 2);
  }
  result.end = judge_frame_phase(kind, spans, hz_line, result.hz, pass_ticks, &result.ppm);
  if (result.end == PhaseEnd::measured) print_stdout(FRAME_RATE_LINE, result.hz, '\n');
  return result;
}
