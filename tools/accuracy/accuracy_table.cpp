// Runs `RASTIMER auto` on every adapter and mode of the simulated PC and
// prints a Markdown table of the true values against the measured ones.
//
//   build/release/tools/accuracy/accuracy_table
#include <cmath>
#include <cstdio>
#include <string>

#include "kit/run.h"
#include "kit/text.h"

namespace {

// The result line that starts with the prefix, without its ending; empty when none.
std::string line_starting(const std::string& text, const std::string& prefix) {
  for (const std::string& line : kit::lines_of(text)) {
    if (line.rfind(prefix, 0) == 0) return kit::without_ending(line);
  }
  return "";
}

std::string error_text(double measured, double truth) {
  if (std::isnan(measured)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", (measured - truth) / truth);
  return text;
}

}  // namespace

int main() {
  std::printf("| adapter | mode | line Hz true | measured | rel. error | frame Hz true | measured "
              "| rel. error | char clock Hz true | measured | rel. error | objects line | "
              "scan lines line | status |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const sim::Profile& profile : sim::profiles()) {
    const kit::ProgramRun run = kit::run_program(kit::machine_config(profile.family, profile.mode), {"auto"});
    const std::string& out = run.output.out;
    const int status = run.status;
    const double line = kit::value_of(out, "Horizontal frequency:");
    const double frame = kit::value_of(out, "Vertikal   frequency:");
    const double object = kit::value_of(out, "Object     frequency:");
    std::printf("| %s | %02X | %.3f | %.3f | %s | %.6f | %.6f | %s | %.1f | %.1f | %s | %s | %s | %d |\n",
                sim::family_name(profile.family), profile.mode, profile.line_hz, line,
                error_text(line, profile.line_hz).c_str(), profile.frame_hz, frame,
                error_text(frame, profile.frame_hz).c_str(), profile.char_hz, object,
                error_text(object, profile.char_hz).c_str(),
                line_starting(out, "Objects per line").c_str(),
                line_starting(out, "Scan lines").c_str(), status);
  }
  return 0;
}
