#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

namespace {

// The last progress line of a phase and its result line carry the same text.
void expect_result_repeats_last_progress(const Captured& output, const std::string& prefix) {
  std::string last_progress;
  for (const std::string& line : lines_of(output.err)) {
    if (line.rfind(prefix, 0) == 0) last_progress = line;
  }
  std::string result;
  for (const std::string& line : lines_of(output.out)) {
    if (line.rfind(prefix, 0) == 0) result = line;
  }
  ASSERT_FALSE(result.empty()) << prefix;
  last_progress.back() = '\n';
  EXPECT_EQ(result, last_progress);
}

}  // namespace

TEST(measure_mode, auto_run_counts_and_order_on_vga_mode_3) {
  ProgramRun run = run_program(machine_config(sim::Family::vga, 3), {"auto"});
  EXPECT_EQ(run.status, 0);
  std::vector<std::string> out = lines_of(run.output.out);
  ASSERT_EQ(out.size(), 7u) << run.output.out;
  EXPECT_EQ(out[6].rfind("Uncertainty (1 sigma): line ", 0), 0u);
  EXPECT_EQ(out[0].rfind("Horizontal frequency:  31.46", 0), 0u) << out[0];
  EXPECT_EQ(out[1].rfind("Vertikal   frequency:  70.08", 0), 0u) << out[1];
  EXPECT_EQ(out[2].rfind("Object     frequency:   3.14", 0), 0u) << out[2];
  EXPECT_EQ(out[3], "Objects per line 100.\n");
  EXPECT_EQ(out[4], "Scan lines 449 non interlaced.\n");
  EXPECT_EQ(out[5], "Timing: 720x400 active, line 900 dots: front 45 sync 108 back 27, frame 449 lines: front 12 "
                    "sync 2 back 35, -hsync +vsync.\n");

  // 1024 line spans shown every 16; 20 frame spans of 271 frames; the object
  // clock every 16 iterations from the 32nd to the 4096th.
  EXPECT_EQ(count_lines_starting(run.output.err, "Horizontal frequency: "), 64);
  EXPECT_EQ(count_lines_starting(run.output.err, "Vertikal   frequency: "), 20);
  EXPECT_EQ(count_lines_starting(run.output.err, "Object     frequency: "), 255);
  EXPECT_EQ(run.output.err.find('\n'), std::string::npos) << "no message expected";
  for (const char* prefix : {"Horizontal", "Vertikal", "Object     frequency"}) {
    expect_result_repeats_last_progress(run.output, prefix);
  }

  // The hardware as a finished run leaves it. Register 0x11 was unlocked by
  // clearing bit 7 alone (the BIOS's 0x8E became 0x0E, its retrace end
  // kept) and is written back as found.
  EXPECT_EQ(run.machine->crtc_register(0x00), 0x5F);
  EXPECT_EQ(run.machine->bios_crtc_register(0x11), 0x8E);
  std::vector<std::pair<uint8_t, uint8_t>> writes;  // index, value
  for (const sim::CrtcWrite& write : run.machine->crtc_writes()) writes.push_back({write.index, write.value});
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes.front(), std::make_pair(uint8_t{0x11}, uint8_t{0x0E}));
  // Register 0x00 back first, while it is unlocked; then 0x11 as found.
  EXPECT_EQ(writes[writes.size() - 2], std::make_pair(uint8_t{0x00}, uint8_t{0x5F}));
  EXPECT_EQ(writes.back(), std::make_pair(uint8_t{0x11}, uint8_t{0x8E}));
  EXPECT_EQ(run.machine->crtc_register(0x11), 0x8E);
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
  EXPECT_TRUE(run.machine->interrupts_enabled());
}

TEST(measure_mode, a_key_ends_the_phase_it_falls_in_and_no_other) {
  const struct {
    double at_seconds;
    int horizontal, vertical, object;  // progress lines; -1: fewer than a full phase
  } cases[] = {
      {0.0, 1, 20, 255},    // waiting from the start: 16 spans
      {5.0, -1, 20, 255},   // in the horizontal phase (about 0 to 14.6 s)
      {17.0, 64, -1, 255},  // in the vertical phase (about 14.6 to 19.5 s)
      {40.0, 64, 20, -1},   // in the object phase
  };
  const int full[] = {64, 20, 255};
  for (const auto& c : cases) {
    sim::Config config = machine_config(sim::Family::vga, 3);
    config.keys = {key_at(c.at_seconds, 'x')};
    ProgramRun run = run_program(config, {"auto"});
    const char* prefixes[] = {"Horizontal", "Vertikal", "Object     frequency"};
    const int expected[] = {c.horizontal, c.vertical, c.object};
    for (int phase = 0; phase < 3; ++phase) {
      int shown = count_lines_starting(run.output.err, prefixes[phase]);
      if (expected[phase] < 0) {
        EXPECT_LT(shown, full[phase]) << c.at_seconds << " " << prefixes[phase];
        EXPECT_GT(shown, 0) << c.at_seconds << " " << prefixes[phase];
      } else {
        EXPECT_EQ(shown, expected[phase]) << c.at_seconds << " " << prefixes[phase];
      }
    }
    EXPECT_EQ(count_lines_starting(run.output.out, "Pixel"), 0) << c.at_seconds;
    EXPECT_EQ(run.status, 0);
  }
}

TEST(report_pixel_frequencies, keys_typed_in_the_object_phase_choose_pixel_clocks) {
  sim::Config config = machine_config(sim::Family::vga, 3);
  const char typed[] = "847169a8";
  for (int i = 0; typed[i] != 0; ++i) config.keys.push_back(key_at(40.0 + 0.01 * i, typed[i]));
  ProgramRun run = run_program(config, {"auto"});
  EXPECT_EQ(run.status, 0);

  double hz_object = value_of(run.output.out, "Object     frequency");
  std::vector<std::string> pixel_lines;
  for (const std::string& line : lines_of(run.output.out)) {
    if (line.rfind("Pixel", 0) == 0) pixel_lines.push_back(line);
  }
  const unsigned expected[] = {8, 4, 16, 6, 9, 8};  // 7 and a are dropped; 8 comes twice
  ASSERT_EQ(pixel_lines.size(), std::size(expected)) << run.output.out;
  for (size_t i = 0; i < pixel_lines.size(); ++i) {
    char tail[32];
    std::snprintf(tail, sizeof tail, " MHz (%u Pixel/Object)\n", expected[i]);
    EXPECT_NE(pixel_lines[i].find(tail), std::string::npos) << pixel_lines[i];
    // The product of the full object clock, printed to 1 Hz.
    double hz = value_of(pixel_lines[i], "Pixel");
    EXPECT_NEAR(hz / expected[i], hz_object, 1.0) << pixel_lines[i];
    std::string progress = pixel_lines[i];
    progress.back() = '\r';
    EXPECT_NE(run.output.err.find(progress), std::string::npos);
  }
  // 9 pixels of VGA mode 3's 28.322 MHz dot clock.
  EXPECT_LT(relative_error(value_of(pixel_lines[4], "Pixel"), 28322000), 2e-4);
  EXPECT_EQ(run.machine->keys_buffered(), 0u);
}
