#include "modeline.h"

#include <vector>

#include "text.h"

namespace {

constexpr int CLOCK_DECIMALS = 4;  // 100 Hz: finer than the character clock is measured
constexpr int PRINTED_DECIMALS = 6;

// (numerator / denominator) rounded half up, when nothing overflows.
std::optional<uint64_t> rounded_ratio(uint64_t a, uint64_t b, uint64_t denominator) {
  uint64_t numerator = 0;
  if (denominator == 0 || __builtin_mul_overflow(a, b, &numerator) ||
      __builtin_add_overflow(numerator, denominator / 2, &numerator)) {
    return std::nullopt;
  }
  return numerator / denominator;
}

// A count in units of 10^-decimals as its decimal text.
std::string decimal_text(uint64_t units, int decimals) {
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  return formatted("%llu.%0*llu", (unsigned long long)(units / scale), decimals,
                   (unsigned long long)(units % scale));
}

}  // namespace

std::optional<std::string> pixel_clock_mhz(const RunResult& run) {
  if (!run.object_mhz || !run.chars || !run.timing || !run.timing->line.total) return std::nullopt;
  std::optional<uint64_t> micro = scaled_decimal(run.object_mhz->text, PRINTED_DECIMALS);
  std::optional<uint64_t> hundredths = scaled_decimal(run.chars->text, 2);
  if (!micro || !hundredths || *hundredths == 0) return std::nullopt;
  // MHz x 10^4 = (micro / 10^6) x dots / (hundredths / 100) x 10^4.
  std::optional<uint64_t> units = rounded_ratio(*micro, *run.timing->line.total, *hundredths);
  if (!units) return std::nullopt;
  return decimal_text(*units, CLOCK_DECIMALS);
}

std::optional<std::string> modeline(const RunResult& run, std::string* why_not) {
  if (!run.timing) {
    *why_not = "the run has no timing line";
    return std::nullopt;
  }
  const Timing& t = *run.timing;
  std::optional<std::string> clock = pixel_clock_mhz(run);
  std::optional<uint64_t> frame_micro;
  if (run.frame_hz) frame_micro = scaled_decimal(run.frame_hz->text, PRINTED_DECIMALS);
  std::vector<std::string> unknown;
  auto need = [&unknown](bool known, const char* name) {
    if (!known) unknown.push_back(name);
  };
  need(t.line.active.has_value(), "active width");
  need(t.frame.active.has_value(), "active height");
  need(t.line.total.has_value(), "line total");
  need(t.line.front.has_value(), "line front");
  need(t.line.sync.has_value(), "line sync");
  need(t.frame.total.has_value(), "frame total");
  need(t.frame.front.has_value(), "frame front");
  need(t.frame.sync.has_value(), "frame sync");
  need(t.hsync.has_value(), "hsync polarity");
  need(t.vsync.has_value(), "vsync polarity");
  need(clock.has_value(), "pixel clock");
  need(frame_micro.has_value(), "frame rate");
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& name : unknown) list += concat(list.empty() ? "" : ", ", name);
    *why_not = concat("not known: ", list);
    return std::nullopt;
  }
  auto axis = [](const AxisTiming& a) {
    unsigned start = *a.active + *a.front;
    return formatted("%u %u %u %u", *a.active, start, start + *a.sync, *a.total);
  };
  auto sign = [](Polarity p) { return p == Polarity::negative ? "-" : "+"; };
  std::string rate = decimal_text((*frame_micro + 5000) / 10000, 2);
  bool interlaced = run.lines && run.lines->form == ScanForm::interlaced;
  why_not->clear();
  return concat("Modeline \"", formatted("%ux%u", *t.line.active, *t.frame.active), "_", rate, "\" ", *clock,
                " ", axis(t.line), " ", axis(t.frame), " ", sign(*t.hsync), "hsync ", sign(*t.vsync), "vsync",
                interlaced ? " Interlace" : "");
}
