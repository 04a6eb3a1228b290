// Whether a phase's line spans give a figure, with the message when they
// do not.
#pragma once

#include <stdint.h>

#include "runtime/extended.h"
#include "timing/adapter_kind.h"
#include "timing/phase_end.h"
#include "timing/span_set.h"

// wrapped: spans left out because their long interval wrapped the counter.
// figure: what is then not measured ("line rate", "object frequency").
PhaseEnd judge_line_spans(AdapterKind kind, const SpanSet& set, uint16_t wrapped,
                          const Extended& pass_ticks, const char* figure);

// Spans ("line", "frame") whose variance (ticks^2) is wider than this PC's
// poll allows: the message, and no value.
PhaseEnd judge_scatter(AdapterKind kind, const char* spans, const Extended& variance, const Extended& pass_ticks,
                       const char* figure);

// The uncertainty of the mean of the counted spans, in ppm of their mean:
// from their spread, or from the sampling alone while fewer than two count.
Extended mean_ppm(const SpanSet& set, const Extended& pass_ticks);
// The variance of the mean of the counted spans (ticks^2), as mean_ppm takes it.
Extended variance_of_mean(const SpanSet& set, const Extended& pass_ticks);

// A figure whose uncertainty passes MOST_PPM: the message, and false.
bool certain_enough(const Extended& ppm, const char* figure);
