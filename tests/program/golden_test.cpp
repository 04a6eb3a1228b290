#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/run.h"
#include "kit/text.h"

using namespace kit;

// The simulated PC is deterministic, so a run prints the same bytes every
// time; the files below were written by the x86-64 build. The 32-bit x87
// build must print them too: every estimate, progress line included, is
// computed in the program's own extended-precision type and comes out with
// the same bits whatever the host's floating-point unit.
// RASTIMER_UPDATE_GOLDEN=1 writes the files anew.

namespace {

std::string golden_path(const std::string& name) {
  return std::string(GOLDEN_DIR) + "/" + name + ".txt";
}

void expect_golden(const std::string& name, const sim::Config& config) {
  ProgramRun run = run_program(config, {"auto"});
  std::string text = "status " + std::to_string(run.status) + "\n--- stdout\n" +
                     run.output.out + "--- stderr\n" + run.output.err;
  if (const char* update = std::getenv("RASTIMER_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(golden_path(name), std::ios::binary) << text;
  }
  EXPECT_EQ(text, read_file(golden_path(name))) << name;
}

}  // namespace

TEST(golden_output, every_byte_of_a_run_matches_on_every_build) {
  expect_golden("vga_mode_03", machine_config(sim::Family::vga, 3));
  expect_golden("ega_mode_03", machine_config(sim::Family::ega, 3));
  sim::Config hercules = machine_config(sim::Family::hercules);
  hercules.keys = {key_at(60.0, '9'), key_at(60.0, '1'), key_at(60.0, '4')};
  expect_golden("hercules_keys", hercules);
  sim::Config interlaced = machine_config(sim::Family::cga, 3);
  interlaced.signal = "lines=262,interlace";
  expect_golden("cga_interlaced", interlaced);
}
