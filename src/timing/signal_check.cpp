#include "timing/signal_check.h"

#include "hw/pc_hw.h"
#include "runtime/console.h"
#include "runtime/extended.h"

namespace {

// Reads that must each show the line bit changed.
constexpr uint8_t TOGGLE_READS = 16;

}  // namespace

bool status_changes_every_read(AdapterKind kind) {
  uint16_t port = status_port(kind);
  uint8_t last = port_in(port) & STATUS_LINE_BIT;
  for (uint8_t read = 0; read < TOGGLE_READS; ++read) {
    uint8_t bit = port_in(port) & STATUS_LINE_BIT;
    if (bit == last) return false;
    last = bit;
  }
  return true;
}

PhaseEnd check_status_port(AdapterKind kind) {
  if (!status_changes_every_read(kind)) return PhaseEnd::measured;
  print_message("status port %03Xh changes its bits with every read, not with a video "
                "signal; run ended.\n",
                status_port(kind));
  return PhaseEnd::signal_lost;
}

PhaseEnd check_line_span(AdapterKind kind, uint16_t ticks) {
  // 192 lines cannot last a whole number of 65536 ticks at any line rate a
  // span can time (above 3495.65 Hz): the counter stands still.
  if (ticks == 0) {
    print_message("PIT channel 0 does not count; run ended.\n");
    return PhaseEnd::no_value;
  }
  if (ticks >= SHORTEST_LINE_SPAN) return PhaseEnd::measured;
  if (check_status_port(kind) != PhaseEnd::measured) return PhaseEnd::signal_lost;
  print_message("status port %03Xh: 192 lines in %u ticks, too short for a monitor "
                "(or slower than 3495.65 Hz); run ended.\n",
                status_port(kind), ticks);
  return PhaseEnd::signal_lost;
}

PhaseEnd checked_line_span(AdapterKind kind, uint16_t count, LineSpan* span) {
  if (!line_span(kind, span)) return PhaseEnd::signal_lost;
  PhaseEnd end = check_line_span(kind, span->ticks);
  if (end == PhaseEnd::measured && count % STATUS_CHECK_SPANS == 0) end = check_status_port(kind);
  return end;
}

bool frame_is_raster(double hz_line, double hz_frame) {
  // The quotient as the scan lines of the geometry line are formed; a NaN
  // passes neither comparison.
  Extended lines = ext_div(ext_from_double(hz_line), ext_from_double(hz_frame));
  return ext_less_equal(ext_from_u16(FEWEST_LINES_PER_FRAME), lines) &&
         ext_less_equal(lines, ext_from_u16(MOST_LINES_PER_FRAME));
}
