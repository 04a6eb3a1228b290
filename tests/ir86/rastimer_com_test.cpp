// RASTIMER.COM, the 8086 build, on QEMU with our loader: its results as the
// 386 build's checks want them, and every instruction it executes one that
// an 8086 has. QEMU logs each block it translates (-d in_asm) with linear
// addresses and bytes; the program's own lie from linear 0x20100.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <iostream>
#include <iterator>

#include <gtest/gtest.h>

#include "qemu_run.h"
#include "qemu_vga_timing.h"

namespace {

constexpr double RELATIVE_TOLERANCE = 1e-4;
constexpr int RUN_TIMEOUT_SECONDS = 900;
constexpr unsigned long PROGRAM_START = 0x20100;  // the loader's segment 0x2000, offset 0x100
constexpr const char* KEY_X = "0x2D78";

struct Scan {
  unsigned long instructions = 0;    // in the program's range
  std::vector<std::string> refused;  // lines with an instruction no 8086 has
};

// The bytes of each logged instruction in [PROGRAM_START, PROGRAM_START +
// size): after the prefixes an 8086 knows (segment, LOCK, REP), no operand-
// or address-size prefix, no 0Fh opcode, none of 60h-6Fh, C0h, C1h, C8h, C9h.
Scan scan_in_asm(const std::string& path, unsigned long size) {
  static const std::set<unsigned> prefixes = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3};
  Scan scan;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("0x", 0) != 0) continue;
    size_t colon = line.find(":  ");
    if (colon == std::string::npos) continue;
    unsigned long address = std::stoul(line.substr(2, colon - 2), nullptr, 16);
    if (address < PROGRAM_START || address >= PROGRAM_START + size) continue;
    std::string bytes = line.substr(colon + 3, line.find("  ", colon + 3) - (colon + 3));
    std::istringstream byte_text(bytes);
    std::vector<unsigned> code;
    for (std::string b; byte_text >> b;) code.push_back(static_cast<unsigned>(std::stoul(b, nullptr, 16)));
    ++scan.instructions;
    size_t at = 0;
    while (at < code.size() && prefixes.count(code[at]) != 0) ++at;
    if (at == code.size()) {
      scan.refused.push_back(line);
      continue;
    }
    unsigned opcode = code[at];
    if (opcode == 0x0F || (opcode >= 0x60 && opcode <= 0x6F) || opcode == 0xC0 || opcode == 0xC1 ||
        opcode == 0xC8 || opcode == 0xC9) {
      scan.refused.push_back(line);
    }
  }
  return scan;
}

void expect_8086_instructions_only(const std::string& run_name) {
  const unsigned long size = std::filesystem::file_size(RASTIMER_COM);
  const Scan scan = scan_in_asm(std::string(QEMU_RUN_DIR) + "/" + run_name + "/in_asm", size);
  EXPECT_GT(scan.instructions, 1000u);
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
