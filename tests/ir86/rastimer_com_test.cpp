// RASTIMER.COM, the 8086 build, on QEMU with our loader: its results as the
// 386 build's checks want them, and every instruction it executes one that
// an 8086 has. QEMU logs each block it translates (-d in_asm) with linear
// addresses and bytes; the program's own lie from linear 0x20100.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <iostream>
#include <iterator>

#include <gtest/gtest.h>

#include "in_asm_scan.h"
#include "qemu_run.h"
#include "qemu_vga_timing.h"

namespace {

constexpr double RELATIVE_TOLERANCE = 1e-4;
constexpr int RUN_TIMEOUT_SECONDS = 900;
constexpr unsigned long PROGRAM_START = 0x20100;  // the loader's segment 0x2000, offset 0x100
constexpr const char* KEY_X = "0x2D78";

void expect_8086_instructions_only(const std::string& run_name) {
  const unsigned long size = std::filesystem::file_size(RASTIMER_COM);
  const InAsmScan scan = scan_in_asm(std::string(QEMU_RUN_DIR) + "/" + run_name + "/in_asm",
                                     {{PROGRAM_START, PROGRAM_START + size}});
  EXPECT_GT(scan.instructions[0], 1000u);
  for (size_t i = 0; i < scan.refused.size() && i < 10; ++i) ADD_FAILURE() << scan.refused[i];
  EXPECT_TRUE(scan.refused.empty()) << scan.refused.size() << " instructions an 8086 does not have";
}

double value_of(const std::string& line, const std::string& prefix) {
  const std::optional<double> value = number_after(line, prefix);
  EXPECT_TRUE(value.has_value()) << "not a line \"" << prefix << "...\": " << line;
  return value.value_or(0);
}

std::string key_every_tick(int first, int last, const char* key) {
  std::string keys;
  for (int tick = first; tick <= last; ++tick) {
    if (!keys.empty()) keys += ",";
    keys += std::to_string(tick) + ":" + key;
  }
  return keys;
}

}  // namespace

TEST(rastimer_com, auto_in_mode_3_measures_as_qemu_times_it_with_8086_instructions_only) {
  ComRun run;
  run.com = RASTIMER_COM;
  run.args = "auto";
  run.stdout_kind = "file";
  run.mode = "03";
  run.trace = true;
  run.timeout_seconds = RUN_TIMEOUT_SECONDS;
  const RunOutput output = run_com(run, "rastimer-com-auto-03");
  ASSERT_EQ(output.status, 0) << output.err;
  const std::vector<std::string> lines = lines_of(output.out);
  ASSERT_EQ(lines.size(), 7u) << output.out;
  EXPECT_EQ(lines[6].rfind("Uncertainty (1 sigma): line ", 0), 0u) << lines[6];
  const VgaRegisters& r = MODE_03.registers;
  EXPECT_NEAR(value_of(lines[0], "Horizontal frequency:") * 1e3 / qemu_line_rate(r), 1.0, RELATIVE_TOLERANCE);
  EXPECT_NEAR(value_of(lines[1], "Vertikal   frequency:") / qemu_frame_rate(r), 1.0, RELATIVE_TOLERANCE);
  EXPECT_NEAR(value_of(lines[2], "Object     frequency:") * 1e6 / qemu_object_rate(r), 1.0, RELATIVE_TOLERANCE);
  EXPECT_EQ(lines[3], "Objects per line " + std::to_string(qemu_objects_per_line(r)) + ".");
  EXPECT_EQ(lines[4], "Scan lines " + std::to_string(qemu_lines_per_frame(r)) + " non interlaced.");
  EXPECT_EQ(lines[5], vga_timing_line(r));
  expect_8086_instructions_only("rastimer-com-auto-03");
}

TEST(rastimer_com, a_sweep_ended_by_keys_runs_8086_instructions_only) {
  // As the 386 build's sweep check: modes 10h to 14h, a key at every tick.
  ComRun run;
  run.com = RASTIMER_COM;
  run.args = "10 15";
  run.stdout_kind = "file";
  run.keys = key_every_tick(1, 200, KEY_X);
  run.trace = true;
  run.timeout_seconds = RUN_TIMEOUT_SECONDS;
  const RunOutput output = run_com(run, "rastimer-com-sweep");
  ASSERT_EQ(output.status, 0) << output.err;
  std::vector<std::string> modes;
  for (const std::string& line : lines_of(output.out)) {
    if (line.rfind("Videomode", 0) == 0) modes.push_back(line);
  }
  EXPECT_EQ(modes, (std::vector<std::string>{"Videomode 10", "Videomode 11", "Videomode 12", "Videomode 13"}));
  expect_8086_instructions_only("rastimer-com-sweep");
}
