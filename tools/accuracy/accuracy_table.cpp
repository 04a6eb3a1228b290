// Runs `RASTIMER auto` on every adapter and mode of the simulated PC and
// prints a Markdown table of the true values against the measured ones.
//
//   build/release/tools/accuracy/accuracy_table
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/rastimer_main.h"
#include "runtime/host/sink_capture.h"
#include "runtime/sink.h"
#include "sim/machine.h"

namespace {

std::string line_starting(const std::string& text, const std::string& prefix) {
  size_t at = text.find(prefix);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

double value_of(const std::string& text, const std::string& prefix, double scale) {
  std::string line = line_starting(text, prefix);
  if (line.empty()) return std::nan("");
  return std::strtod(line.c_str() + line.find(':') + 1, nullptr) * scale;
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
    sim::Config config;
    config.family = profile.family;
    config.mode = profile.mode;
    sim::Machine machine(config);
    sim::attach(&machine);
    sink_capture_start(false);
    char name[] = "RASTIMER";
    char arg[] = "auto";
    char* argv[] = {name, arg, nullptr};
    int status = rastimer_main(2, argv);
    std::string out;
    for (const SinkWrite& write : sink_capture_stop()) {
      if (write.handle == HANDLE_STDOUT) out += write.bytes;
    }
    sim::attach(nullptr);

    double line = value_of(out, "Horizontal frequency:", 1e3);
    double frame = value_of(out, "Vertikal   frequency:", 1);
    double object = value_of(out, "Object     frequency:", 1e6);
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
