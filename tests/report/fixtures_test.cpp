// Real result files: sweeps "0 14" of the simulated PC (rastimer-sim
// --adapter X -- 0 14), RASTIMER.COM in DOSBox 0.74 (the dosbox_tests cases,
// their drive C: kept) and in QEMU with SeaBIOS (tools/qemu/run-com.sh
// --args "0 14" --stdout file). Each with the timing it truly has. The
// "-uncertainty" files and sim-vga-io-8000-auto.txt come from the program
// that ends each run with its uncertainty line (rastimer-sim -- 0 14,
// --adapter cga auto, --adapter hercules auto, --io-ns 8000 auto).
#include <gtest/gtest.h>

#include <map>

#include "catalogue.h"
#include "fixture.h"
#include "matching.h"

namespace {

struct Expected {
  std::optional<unsigned> mode;
  Verdict verdict;
  const char* standard;  // the match or the nearest; "" when not measured
};

struct FixtureCase {
  const char* file;
  size_t runs;
  std::vector<Expected> expected;  // some of its runs, by mode
};

std::ostream& operator<<(std::ostream& out, const FixtureCase& c) { return out << c.file; }

class fixture : public ::testing::TestWithParam<FixtureCase> {};

const std::vector<FixtureCase> CASES = {
    // The simulated VGA: text at 28.322 MHz / 9 (modes 0-3), graphics at
    // 25.175 MHz / 8, 449 or 525 lines; mode 7 and 0Fh sit at 0x3BA, whose
    // bit 7 never changes, so nothing of them is measured.
    {"sim-vga-sweep.txt", 15,
     {{0x00, Verdict::match, "VGA 40-col text"},
      {0x03, Verdict::match, "VGA text"},
      {0x04, Verdict::match, "VGA/MCGA 400-line 40-col"},
      {0x07, Verdict::not_measured, ""},
      {0x0F, Verdict::not_measured, ""},
      {0x12, Verdict::match, "VGA 480 (DMT 640x480@60)"},
      {0x13, Verdict::match, "VGA/MCGA 400-line"}}},
    // The simulated CGA: 14.31818 MHz, 114 or 57 characters, 262 lines.
    {"sim-cga-sweep.txt", 7,
     {{0x03, Verdict::match, "CGA 80-col"}, {0x06, Verdict::match, "CGA 40-col/graphics"}}},
    // The simulated EGA on an Enhanced Color Display: 16.257 MHz, 366 lines
    // in modes 0-3 and 10h; its 200-line modes repeat the CGA's timing.
    {"sim-ega-sweep.txt", 10,
     {{0x01, Verdict::match, "EGA 350-line 40-col"},
      {0x10, Verdict::match, "EGA 350-line"},
      {0x0E, Verdict::match, "CGA 80-col"}}},
    // A genuine Hercules card: 16.000 MHz, 9 dots, 98 x 370.
    {"sim-hercules-sweep.txt", 1, {{0x07, Verdict::match, "Hercules text"}}},
    // The MDA has no vertical retrace bit: mode 7 gives nothing.
    {"sim-mda-sweep.txt", 1, {{0x07, Verdict::not_measured, ""}}},
    // DOSBox machine=cga, mode 3 auto: its 15699.8 Hz and 262 lines are the
    // CGA's, but it applies register 0x00 50 ms late, so the character clock
    // reads 2.16 MHz for 1.79 and 137.82 characters for 114.
    {"dosbox-cga-auto.txt", 1, {{std::nullopt, Verdict::no_match, "CGA 80-col"}}},
    // DOSBox machine=hercules: 16 MHz / 8 dots (not 9), 98 x 370: 20.408 kHz,
    // no card's timing; the late write gives 114.06 characters for 98.
    {"dosbox-hercules-auto.txt", 1, {{std::nullopt, Verdict::no_match, "MDA text"}}},
    // DOSBox machine=vgaonly, sweep 7 to 0Dh: mode 7 not measured, mode 0Dh
    // without its character clock (DOSBox ignores register 0x00 on a VGA).
    {"dosbox-vgaonly-sweep-7-E.txt", 2,
     {{0x07, Verdict::not_measured, ""}, {0x0D, Verdict::incomplete, "VGA/MCGA 400-line 40-col"}}},
    // QEMU's VGA: every colour mode counted as 8-dot characters and the
    // character period cut to whole nanoseconds, so the text modes run at
    // 28.322 MHz / 8 (35.46 kHz, no standard) and the graphics modes
    // 2457 ppm fast, within the tolerance of the VGA's.
    {"qemu-vga-sweep.txt", 15,
     {{0x03, Verdict::no_match, "DMT 640x480@75"},
      {0x04, Verdict::match, "VGA/MCGA 400-line 40-col"},
      {0x12, Verdict::match, "VGA 480 (DMT 640x480@60)"}}},
    {"sim-vga-sweep-uncertainty.txt", 15,
     {{0x03, Verdict::match, "VGA text"},
      {0x07, Verdict::not_measured, ""},
      {0x11, Verdict::match, "VGA 480 (DMT 640x480@60)"}}},
    {"sim-cga-auto-uncertainty.txt", 1, {{std::nullopt, Verdict::match, "CGA 80-col"}}},
    {"sim-hercules-auto-uncertainty.txt", 1, {{std::nullopt, Verdict::match, "Hercules text"}}},
    // The VGA sweep with each mode's timing line, and timing lines with
    // fields not known: the rates and geometry read as without them.
    {"sim-vga-sweep-timing.txt", 15,
     {{0x03, Verdict::match, "VGA text"},
      {0x07, Verdict::not_measured, ""},
      {0x12, Verdict::match, "VGA 480 (DMT 640x480@60)"}}},
    {"sim-vga-timing-unknown.txt", 3,
     {{0x03, Verdict::match, "VGA text"}, {0x12, Verdict::match, "VGA 480 (DMT 640x480@60)"}}},
    // An 8 us port read misses the VGA's line pulses: the frame rate alone.
    {"sim-vga-io-8000-auto.txt", 1, {{std::nullopt, Verdict::not_measured, ""}}},
};

}  // namespace

TEST_P(fixture, each_run_matches_its_true_timing) {
  const FixtureCase& c = GetParam();
  std::vector<RunResult> runs = fixture_runs(c.file);
  ASSERT_EQ(runs.size(), c.runs);
  for (const Expected& e : c.expected) {
    const RunResult* run = nullptr;
    for (const RunResult& r : runs) {
      if (r.mode == e.mode) run = &r;
    }
    ASSERT_NE(run, nullptr) << "no run of that mode";
    Match m = match_run(*run, standard_timings());
    std::string mode = e.mode ? std::to_string(*e.mode) : "-";
    EXPECT_EQ(m.verdict, e.verdict) << "mode " << mode;
    EXPECT_EQ(m.standard ? m.standard->name : "", e.standard) << "mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(files, fixture, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FixtureCase>& param) {
                           std::string name;
                           for (const char* p = param.param.file; *p != '.'; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

TEST(fixture_values, the_simulated_vga_in_mode_3_is_11_ppm_below_28_322_mhz_over_9) {
  // Measured 3.146854 MHz against 28.322 MHz / 9 = 3.1468889 MHz.
  for (const RunResult& r : fixture_runs("sim-vga-sweep.txt")) {
    if (r.mode != 3u) continue;
    Match m = match_run(r, standard_timings());
    ASSERT_TRUE(m.clock_ppm);
    EXPECT_NEAR(*m.clock_ppm, -11.1, 0.05);
    ASSERT_EQ(m.also_fits.size(), 1u);
    EXPECT_EQ(m.also_fits[0]->name, "VGA/MCGA 400-line");
  }
}
