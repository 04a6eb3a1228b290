// The line rate: the mean over many line spans.
#pragma once

#include "runtime/extended.h"
#include "timing/adapter_kind.h"
#include "timing/phase_end.h"

// Spans between estimates, and the spans an auto-stopped phase takes.
constexpr uint16_t HORIZONTAL_ESTIMATE_SPANS = 16;
constexpr uint16_t HORIZONTAL_AUTO_STOP_SPANS = 1024;

// Ends on a waiting key (left in the buffer), after 1024 spans with
// auto_stop, or after 65535 spans. A timer that does not count gives no
// value; a span that cannot be 192 lines ends the run (check_line_span).
// Spans that disagree with the others (missed pulses, a processor taken
// away) are not counted; when too many do, when the counted ones scatter
// wider than the poll (pass_ticks, one pass of an edge wait) allows, when a
// span wraps the counter or runs through vertical blanking, or when the rate
// is uncertain by more than 1000 ppm, the message is written and the phase
// gives no value. The rate is counted spans x K_LINE / their ticks.
// pass256: the ticks of POLL_PASSES_TIMED passes, pass_ticks: of one.
Measured measure_horizontal(AdapterKind kind, bool auto_stop, uint16_t pass256, const Extended& pass_ticks);
