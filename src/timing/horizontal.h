// The line rate: the mean over many line spans.
#pragma once

#include "timing/adapter_kind.h"
#include "timing/phase_end.h"

// Spans between estimates, and the spans an auto-stopped phase takes.
constexpr uint16_t HORIZONTAL_ESTIMATE_SPANS = 16;
constexpr uint16_t HORIZONTAL_AUTO_STOP_SPANS = 1024;

// Ends on a waiting key (left in the buffer), after 1024 spans with
// auto_stop, or after 65535 spans. A timer that does not count gives no
// value; a span that cannot be 192 lines ends the run (check_line_span).
Measured measure_horizontal(AdapterKind kind, bool auto_stop);
