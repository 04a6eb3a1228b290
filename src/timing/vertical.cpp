#include "timing/vertical.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/extended.h"
#include "timing/span_timer.h"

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

Measured measure_vertical(AdapterKind kind, bool auto_stop) {
  uint16_t span_frames = 1;
  uint32_t frames_counted = 0;
  uint32_t tick_total = 0;
  double hz_frame = 0;
  while (tick_total < TICK_TOTAL_LIMIT) {
    uint16_t reading = 0;
    if (!frame_span(kind, span_frames, &reading)) return {0, PhaseEnd::signal_lost};

    uint32_t span_ticks = reading;
    if (frames_counted != 0) {
      uint32_t expected_ticks = uint32_t{span_frames} * (tick_total / frames_counted);
      int16_t residual = 0;
      span_ticks = rebuild_span(reading, expected_ticks, &residual);
      int32_t magnitude = residual < 0 ? -int32_t{residual} : int32_t{residual};
      if (magnitude > SPAN_TOLERANCE) print_stderr("Problem reading vertikal frequency.\r\n");
    }
    tick_total += span_ticks;
    frames_counted += span_frames;

    if (tick_total == 0) {
      print_stderr("RASTIMER: a frame span read 0 ticks; frame rate not measured; run ended.\n");
      return {0, PhaseEnd::no_value};
    }
    hz_frame = frame_rate(frames_counted, tick_total);
    print_stderr("Vertikal   frequency: %10.6lf  Hz\r", hz_frame);

    if (key_waiting()) break;
    if (frames_counted >= AUTO_STOP_FRAMES && auto_stop) break;
    if (span_frames < MAX_SPAN_FRAMES) span_frames = static_cast<uint16_t>(span_frames * 2);
  }
  print_stdout("Vertikal   frequency: %10.6lf  Hz\n", hz_frame);
  return {hz_frame, PhaseEnd::measured};
}
