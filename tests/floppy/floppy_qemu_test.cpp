// RASTIMER.IMG and RAST144.IMG booted on QEMU with SeaBIOS, the floppy the
// only disk: RASTIMER.CFG set to a run and to a sweep, RESULTS.TXT read back
// with mtools against QEMU's own VGA timing, COM1 and the screen the same,
// the boot code's instructions all 8086 ones, and a write-protected disk.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "floppy_disk.h"
#include "in_asm_scan.h"
#include "qemu_boot.h"
#include "qemu_vga_timing.h"
#include "results_check.h"

namespace {

constexpr double RELATIVE_TOLERANCE = 1e-4;
// From the difference of two line rates 12 % apart, as in the QEMU checks
// of RASTIMER.COM under the test loader.
constexpr double OBJECT_RELATIVE_TOLERANCE = 2e-4;
constexpr AddressRange BOOT_SECTOR_CODE{0x7C00, 0x7E00};
constexpr unsigned long RASTDOS_START = 0x00700;

std::string run_dir(const std::string& name) { return std::string(FLOPPY_RUN_DIR) + "/" + name; }

// A copy of `image` with RASTIMER.CFG set, and a second copy as it was.
std::string prepared(const std::string& image, const std::string& name, const std::string& config) {
  const std::string disk = run_dir(name) + "/disk.img";
  EXPECT_TRUE(prepare_disk(image, disk, config));
  std::filesystem::copy_file(disk, disk + ".before", std::filesystem::copy_options::overwrite_existing);
  return disk;
}

std::string screen_text(const BootOutput& output) {
  std::string text;
  for (const std::string& row : output.screen) text += row + "\n";
  return text;
}

// Seven result lines from `at` on: QEMU's rates within their tolerances, its
// geometry and its registers' timing exactly.
void expect_results(const std::vector<std::string>& lines, std::size_t at, const VgaMode& mode) {
  ASSERT_GE(lines.size(), at + 7);
  const VgaRegisters& r = mode.registers;
  EXPECT_NEAR(value_after(lines[at], "Horizontal frequency:") * 1e3 / qemu_line_rate(r), 1.0,
              RELATIVE_TOLERANCE);
  EXPECT_NEAR(value_after(lines[at + 1], "Vertikal   frequency:") / qemu_frame_rate(r), 1.0,
              RELATIVE_TOLERANCE);
  EXPECT_NEAR(value_after(lines[at + 2], "Object     frequency:") * 1e6 / qemu_object_rate(r), 1.0,
              OBJECT_RELATIVE_TOLERANCE);
  EXPECT_EQ(lines[at + 3], "Objects per line " + std::to_string(qemu_objects_per_line(r)) + ".");
  EXPECT_EQ(lines[at + 4], "Scan lines " + std::to_string(qemu_lines_per_frame(r)) + " non interlaced.");
  EXPECT_EQ(lines[at + 5], vga_timing_line(r));
  EXPECT_EQ(lines[at + 6].rfind("Uncertainty (1 sigma): line ", 0), 0u) << lines[at + 6];
}

// A line as the screen shows it: a row of 80 characters, and what is left
// in the rows below.
bool shown(const BootOutput& output, const std::string& line) {
  constexpr std::size_t COLUMNS = 80;
  for (std::size_t row = 0; row < output.screen.size(); ++row) {
    std::size_t at = 0;
    std::size_t next = row;
    while (next < output.screen.size() && at < line.size() && output.screen[next] == line.substr(at, COLUMNS)) {
      at += COLUMNS;
      ++next;
    }
    if (at >= line.size() && next > row) return true;
  }
  return false;
}

// Each of `lines` is a row of the screen, and the end of the run is shown.
void expect_on_screen(const BootOutput& output, const std::vector<std::string>& lines, int status) {
  for (const std::string& line : lines) {
    EXPECT_TRUE(shown(output, line)) << "not on the screen: " << line << "\n" << screen_text(output);
  }
  EXPECT_EQ(screen_row(output, "RASTIMER exit status "), "RASTIMER exit status " + std::to_string(status))
      << screen_text(output);
  EXPECT_EQ(screen_row(output, "press a key"), "press a key to reboot");
}

void report_times(const BootOutput& output) {
  std::cout << "boot to first result (wall): " << output.first_result_seconds
            << " s; to the key prompt: " << output.seconds << " s\n";
}

}  // namespace

TEST(floppy_qemu, boots_into_an_auto_run_whose_results_reach_the_file_com1_and_screen_in_8086_code) {
  const std::string disk = prepared(RASTIMER_IMG, "auto", "auto");
  const BootOutput output = boot_in_qemu({.image = disk, .trace = true}, run_dir("auto"));
  report_times(output);
  ASSERT_TRUE(output.ended) << screen_text(output);
  const std::optional<std::string> results = results_of(disk);
  ASSERT_TRUE(results.has_value());
  std::cout << *results;
  expect_dos_text(*results);
  EXPECT_EQ(output.com1, *results);
  const std::vector<std::vector<std::string>> runs = runs_of(*results);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 7u) << *results;
  expect_results(runs[0], 0, MODE_03);
  expect_on_screen(output, runs[0], 0);
  EXPECT_EQ(screen_row(output, "A>"), "A>RASTIMER auto");
  EXPECT_EQ(screen_row(output, "Standard output saved"),
            "Standard output saved in RESULTS.TXT (" + std::to_string(results->size()) + " bytes)");
  expect_only_results_changed(disk + ".before", disk, *results);

  const auto rastdos_bytes = std::filesystem::file_size(RASTDOS_SYS);
  const InAsmScan scan =
      scan_in_asm(output.trace_path, {BOOT_SECTOR_CODE, {RASTDOS_START, RASTDOS_START + rastdos_bytes}});
  EXPECT_GT(scan.instructions[0], 50u) << "the boot sector's";
  EXPECT_GT(scan.instructions[1], 300u) << "RASTDOS.SYS's";
  for (std::size_t i = 0; i < scan.refused.size() && i < 10; ++i) ADD_FAILURE() << scan.refused[i];
  EXPECT_TRUE(scan.refused.empty()) << scan.refused.size() << " instructions an 8086 does not have";
}

TEST(floppy_qemu, the_high_density_image_runs_a_sweep_and_shows_its_results_after_the_last_mode_set) {
  // Modes 12h and 13h; the sweep ends by setting mode 3, which clears the
  // screen, and the small DOS shows the results again.
  const std::string disk = prepared(RAST144_IMG, "sweep", "12 14");
  const BootOutput output = boot_in_qemu({.image = disk}, run_dir("sweep"));
  report_times(output);
  ASSERT_TRUE(output.ended) << screen_text(output);
  const std::optional<std::string> results = results_of(disk);
  ASSERT_TRUE(results.has_value());
  std::cout << *results;
  expect_dos_text(*results);
  EXPECT_EQ(output.com1, *results);
  const std::vector<std::vector<std::string>> runs = runs_of(*results);
  ASSERT_EQ(runs.size(), 2u) << *results;
  EXPECT_EQ(runs[0][0], "Videomode 12");
  EXPECT_EQ(runs[1][0], "Videomode 13");
  expect_results(runs[0], 1, MODE_12);
  expect_results(runs[1], 1, MODE_13);
  expect_on_screen(output, runs[1], 0);
  expect_only_results_changed(disk + ".before", disk, *results);
}

TEST(floppy_qemu, a_write_protected_disk_is_said_and_left_as_it_was_with_the_results_on_screen) {
  // QEMU's mode 7 has no vertical retrace bit at 3BAh: the run ends at once,
  // with status 2, after its "Videomode 07". The command line follows a
  // comment, and another comes after it.
  const std::string disk =
      prepared(RASTIMER_IMG, "write-protected", "; modes 7 only\r\n7 8\r\n; 0 14 all of them");
  const BootOutput output = boot_in_qemu({.image = disk, .write_protected = true}, run_dir("write-protected"));
  ASSERT_TRUE(output.ended) << screen_text(output);
  EXPECT_EQ(output.com1, "Videomode 07\r\n");
  expect_on_screen(output, {"Videomode 07", "RESULTS.TXT not written: the disk is write-protected"}, 2);
  EXPECT_EQ(screen_row(output, "Standard output saved"), "");
  EXPECT_EQ(read_bytes(disk), read_bytes(disk + ".before"));
}

TEST(floppy_qemu, without_results_txt_runs_all_the_same_with_the_results_on_the_screen) {
  const std::string disk = prepared(RASTIMER_IMG, "no-results", "7 8");
  ASSERT_EQ(std::system(("mdel -i '" + disk + "' ::RESULTS.TXT").c_str()), 0);
  std::filesystem::copy_file(disk, disk + ".before", std::filesystem::copy_options::overwrite_existing);
  const BootOutput output = boot_in_qemu({.image = disk}, run_dir("no-results"));
  ASSERT_TRUE(output.ended) << screen_text(output);
  EXPECT_EQ(output.com1, "Videomode 07\r\n");
  expect_on_screen(output,
                   {"Videomode 07", "RESULTS.TXT is not on this disk: the results are on the screen only"}, 2);
  EXPECT_EQ(read_bytes(disk), read_bytes(disk + ".before"));
}

TEST(floppy_image, asks_for_a_sweep_and_says_how_to_change_that_in_dos_text) {
  for (const char* image : {RASTIMER_IMG, RAST144_IMG}) {
    const std::optional<std::string> config = config_of(image);
    ASSERT_TRUE(config.has_value()) << image;
    ASSERT_EQ(config->rfind("0 14\r\n", 0), 0u) << *config;
    expect_dos_text(*config);
    EXPECT_NE(config->find("\r\n;   mcopy -o -i RASTIMER.IMG RASTIMER.CFG ::RASTIMER.CFG\r\n"),
              std::string::npos);
    // After the command line, comments only, each within 79 columns.
    std::size_t lines = 0;
    for (std::size_t at = config->find("\r\n") + 2; at < config->size(); ++lines) {
      const std::size_t end = config->find("\r\n", at);
      EXPECT_EQ((*config)[at], ';') << "not a comment: " << config->substr(at, end - at);
      EXPECT_LT(end - at, 80u);
      at = end + 2;
    }
    EXPECT_GT(lines, 5u);
  }
}
