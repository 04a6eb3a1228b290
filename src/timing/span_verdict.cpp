#include "timing/span_verdict.h"

#include "runtime/console.h"
#include "timing/agreement.h"
#include "timing/span_timer.h"

namespace {

// How many lines the longest and shortest spans taken lie apart.
uint16_t lines_apart(const SpanSet& set) {
  uint32_t reference = set.reference != 0 ? set.reference : set.seed[0];
  if (reference == 0) return 0;
  uint32_t gap = uint32_t{set.longest} - set.shortest;
  return static_cast<uint16_t>((gap * LINES_PER_SPAN + reference / 2) / reference);
}

}  // namespace

PhaseEnd judge_line_spans(AdapterKind kind, const SpanSet& set, uint16_t wrapped,
                          const Extended& pass_ticks, const char* figure) {
  uint16_t taken = static_cast<uint16_t>(set.taken + wrapped);
  if (too_many_outliers(taken, wrapped)) {
    print_message("%u lines on %03Xh last over 65535 ticks, more than the counter holds "
                  "(a line rate below 3495.65 Hz); %s not measured.\n",
                  LINES_PER_SPAN, status_port(kind), figure);
    return PhaseEnd::no_value;
  }
  uint16_t outliers = static_cast<uint16_t>(span_set_outliers(set) + wrapped);
  if (too_many_outliers(taken, outliers)) {
    print_message("line pulses on %03Xh bit 0 missed, or the processor taken away: %u of "
                  "%u spans off by over half a line (up to %u lines apart); this PC reads the port "
                  "every %.1f us; %s not measured.\n",
                  status_port(kind), outliers, taken,
                  lines_apart(set), pass_microseconds(pass_ticks), figure);
    return PhaseEnd::no_value;
  }
  return judge_scatter(kind, "line", span_set_variance(set), pass_ticks, figure);
}

PhaseEnd judge_scatter(AdapterKind kind, const char* spans, const Extended& variance, const Extended& pass_ticks,
                       const char* figure) {
  if (!wider_than_sampling(variance, pass_ticks)) return PhaseEnd::measured;
  print_message("%s spans on %03Xh scatter by %.1f ticks (1 sigma), more than this PC's poll "
                "of %.1f us allows; %s not measured.\n",
                spans, status_port(kind), ext_to_double(ext_square_root(variance)), pass_microseconds(pass_ticks),
                figure);
  return PhaseEnd::no_value;
}

Extended variance_of_mean(const SpanSet& set, const Extended& pass_ticks) {
  Extended variance = span_set_variance(set);
  if (variance.negative) variance = sampling_variance(pass_ticks);
  uint32_t n = set.counted != 0 ? set.counted : 1;
  return ext_div(at_least_counter_steps(variance), ext_from_u32(n));
}

Extended mean_ppm(const SpanSet& set, const Extended& pass_ticks) {
  return ppm_of(variance_of_mean(set, pass_ticks), span_set_mean(set));
}

bool certain_enough(const Extended& ppm, const char* figure) {
  if (ext_less_equal(ppm, ext_from_u16(MOST_PPM))) return true;
  print_message("the %s is uncertain by %.1f ppm, more than %u; not printed.\n", figure,
                ext_to_double(ppm), MOST_PPM);
  return false;
}
