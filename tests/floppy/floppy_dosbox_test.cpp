// RASTIMER.IMG booted in DOSBox as a CGA and a Hercules PC: RESULTS.TXT
// read back with mtools holds the result lines at DOSBox's own timing (as
// RASTIMER.COM gives them under DOSBox's DOS), COM1 the same bytes, and
// nothing else on the disk changed.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox_boot.h"
#include "floppy_disk.h"
#include "results_check.h"

namespace {

// An auto run lasts about 5500 frames: some 92 s at the CGA's 60 Hz and
// 110 s at the Hercules card's 50 Hz, in DOSBox's real time.
constexpr int TIMEOUT_SECONDS = 560;
constexpr double RELATIVE_TOLERANCE = 1e-4;
// DOSBox applies a new line length about 50 ms after the write.
constexpr double OBJECT_RELATIVE_TOLERANCE = 1e-3;

struct MachineCase {
  const char* machine;
  const char* config;
  std::vector<std::string> modes;  // the "Videomode" lines of a sweep
  double character_hz;
  unsigned characters;  // per line
  unsigned lines;       // per frame
  const char* timing;   // the timing line of DOSBox's registers and tables
};

std::ostream& operator<<(std::ostream& out, const MachineCase& c) { return out << c.machine; }

class floppy_dosbox : public ::testing::TestWithParam<MachineCase> {};

}  // namespace

TEST_P(floppy_dosbox, boots_and_keeps_the_results_in_results_txt) {
  const MachineCase& c = GetParam();
  const std::string dir = std::string(FLOPPY_RUN_DIR) + "/" + c.machine;
  const std::string disk = dir + "/RASTIMER.IMG";
  ASSERT_TRUE(prepare_disk(RASTIMER_IMG, disk, c.config));
  std::filesystem::copy_file(disk, dir + "/before.img", std::filesystem::copy_options::overwrite_existing);
  const DosboxBoot boot = boot_in_dosbox(dir, c.machine, TIMEOUT_SECONDS);
  std::cout << "DOSBox, machine=" << c.machine << ": " << boot.seconds << " s\n";
  ASSERT_TRUE(boot.ended) << "RESULTS.TXT not written within " << TIMEOUT_SECONDS << " s:\n" << boot.log;
  const std::optional<std::string> results = results_of(disk);
  ASSERT_TRUE(results.has_value());
  std::cout << *results;
  expect_dos_text(*results);
  EXPECT_EQ(boot.com1, *results);
  expect_only_results_changed(dir + "/before.img", disk, *results);

  const std::vector<std::vector<std::string>> runs = runs_of(*results);
  const std::size_t first = c.modes.empty() ? 0 : 1;
  ASSERT_EQ(runs.size(), c.modes.empty() ? 1u : c.modes.size()) << *results;
  const double line_hz = c.character_hz / c.characters;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::vector<std::string>& run = runs[i];
    if (!c.modes.empty()) {
      EXPECT_EQ(run[0], c.modes[i]);
    }
    ASSERT_EQ(run.size(), first + 7) << *results;
    EXPECT_NEAR(value_after(run[first], "Horizontal frequency:") * 1e3 / line_hz, 1.0, RELATIVE_TOLERANCE);
    EXPECT_NEAR(value_after(run[first + 1], "Vertikal   frequency:") / (line_hz / c.lines), 1.0,
                RELATIVE_TOLERANCE);
    EXPECT_NEAR(value_after(run[first + 2], "Object     frequency:") * 1e6 / c.character_hz, 1.0,
                OBJECT_RELATIVE_TOLERANCE);
    EXPECT_EQ(run[first + 3], "Objects per line " + std::to_string(c.characters) + ".");
    EXPECT_EQ(run[first + 4], "Scan lines " + std::to_string(c.lines) + " non interlaced.");
    EXPECT_EQ(run[first + 5], c.timing);
    EXPECT_EQ(run[first + 6].rfind("Uncertainty (1 sigma): line ", 0), 0u) << run[first + 6];
  }
}

INSTANTIATE_TEST_SUITE_P(
    machines, floppy_dosbox,
    ::testing::Values(
        // A sweep of the two 80-column text modes: 14.31818 MHz / 8 dots,
        // 114 characters (R0 + 1), 262 lines.
        MachineCase{"cga", "2 4", {"Videomode 02", "Videomode 03"}, 14318180.0 / 8, 114, 262,
                    "Timing: 640x200 active, line 912 dots: front 80 sync 80 back 112, frame 262 lines: front 24 sync "
                    "16 back 22, +hsync +vsync."},
        // 16 MHz / 8 dots (not the card's 9); 98 characters, 370 lines.
        MachineCase{"hercules", "auto", {}, 16000000.0 / 8, 98, 370,
                    "Timing: 720x350 active, line 882 dots: front 18 sync 135 back 9, frame 370 lines: front 0 sync 16 "
                    "back 4, +hsync -vsync."}),
    [](const ::testing::TestParamInfo<MachineCase>& param) { return std::string(param.param.machine); });
