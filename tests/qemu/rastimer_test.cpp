// RASTIMER.COM on QEMU with SeaBIOS: every value against QEMU's own VGA
// timing model, the keys typed by the loader, and a mode sweep.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/text.h"
#include "qemu_run.h"
#include "qemu_vga_timing.h"

namespace {

constexpr double RELATIVE_TOLERANCE = 1e-4;
// The character clock comes from the difference of two line rates 12 %
// apart, which multiplies their errors by about ten. In QEMU the poll and
// the raster run from one virtual clock, so the four samples' offsets need
// not average out: the 386 build's waits give about -1.1e-4 in mode 3.
constexpr double OBJECT_RELATIVE_TOLERANCE = 2e-4;
constexpr unsigned long STDOUT_BLOCK_BYTES = 512;
// Wall time for one QEMU run: a measurement takes about 40 s of host time on
// its own, far longer with other checks beside it on a small machine.
constexpr int RUN_TIMEOUT_SECONDS = 600;

// Keystroke words: scan code high, character low.
constexpr const char* KEY_SPACE = "0x3920";
constexpr const char* KEY_8 = "0x0938";
constexpr const char* KEY_4 = "0x0534";
constexpr const char* KEY_7 = "0x0837";
constexpr const char* KEY_X = "0x2D78";
constexpr const char* KEY_CTRL_C = "0x2E03";
// The loader types the keystroke 0000h as Ctrl+Break: the BIOS buffer
// emptied, int 1Bh called, then 0000h stored.
constexpr const char* KEY_CTRL_BREAK = "0x0000";

std::string machine_state(const VgaMode& mode) {
  return "crtc00 " + hex_byte(mode.registers.cr00) + " mode " +
         hex_byte(static_cast<unsigned>(mode.number));
}

// The output split into blocks, a new one at each line that begins with `first`.
std::vector<std::vector<std::string>> blocks_of(const std::string& out, const std::string& first) {
  std::vector<std::vector<std::string>> blocks;
  for (const std::string& line : lines_of(out)) {
    if (line.rfind(first, 0) == 0 || blocks.empty()) blocks.emplace_back();
    blocks.back().push_back(line);
  }
  return blocks;
}

// The number after `prefix` in a line that begins with it.
double value_of(const std::string& line, const std::string& prefix) {
  const std::optional<double> value = number_after(line, prefix);
  EXPECT_TRUE(value.has_value()) << "not a line \"" << prefix << "...\": " << line;
  return value.value_or(0);
}

// One run's result lines in auto mode: the three frequencies, the geometry
// and the whole timing.
void expect_results(const std::vector<std::string>& lines, const VgaMode& mode) {
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6].rfind("Uncertainty (1 sigma): line ", 0), 0u) << lines[6];
  EXPECT_EQ(lines[5], vga_timing_line(mode.registers));
  const VgaRegisters& r = mode.registers;
  const double line_hz = value_of(lines[0], "Horizontal frequency:") * 1e3;
  const double frame_hz = value_of(lines[1], "Vertikal   frequency:");
  const double object_hz = value_of(lines[2], "Object     frequency:") * 1e6;
  EXPECT_NEAR(line_hz / qemu_line_rate(r), 1.0, RELATIVE_TOLERANCE) << lines[0];
  EXPECT_NEAR(frame_hz / qemu_frame_rate(r), 1.0, RELATIVE_TOLERANCE) << lines[1];
  EXPECT_NEAR(object_hz / qemu_object_rate(r), 1.0, OBJECT_RELATIVE_TOLERANCE) << lines[2];
  EXPECT_EQ(lines[3], "Objects per line " + std::to_string(qemu_objects_per_line(r)) + ".");
  EXPECT_EQ(lines[4], "Scan lines " + std::to_string(qemu_lines_per_frame(r)) + " non interlaced.");
}

// The program's bytes in a DOS write: each CR LF was its LF.
unsigned long program_bytes(const std::string& written) {
  unsigned long bytes = written.size();
  for (std::size_t i = 0; i + 1 < written.size(); ++i) bytes -= written.compare(i, 2, "\r\n") == 0;
  return bytes;
}

// Standard output redirected to a file: whole blocks, then the rest when
// the program ends, each block in one DOS write with its LFs grown to CR LF.
void expect_written_in_blocks(const RunOutput& output) {
  unsigned long total = 0;
  for (const std::vector<unsigned long>& counts : stdout_writes_by_run(output)) {
    ASSERT_FALSE(counts.empty());
    for (std::size_t i = 0; i < counts.size(); ++i) {
      ASSERT_LE(total + counts[i], output.out.size());
      const unsigned long block = program_bytes(output.out.substr(total, counts[i]));
      if (i + 1 < counts.size()) {
        EXPECT_EQ(block, STDOUT_BLOCK_BYTES) << "write " << i;
      } else {
        EXPECT_LE(block, STDOUT_BLOCK_BYTES);
      }
      total += counts[i];
    }
  }
  EXPECT_EQ(total, output.out.size());
}

// Standard output on the console: one write for every line and its CR LF.
void expect_written_line_by_line(const RunOutput& output) {
  std::vector<unsigned long> line_sizes;
  for (const std::string& line : lines_of(output.out)) line_sizes.push_back(line.size() + 2);
  const auto runs = stdout_writes_by_run(output);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], line_sizes);
}

// DOS text, as a DOS console shows it and a DOS text file holds it: every
// line of standard output ends in CR LF, and standard error holds no LF but
// those of CR LF (its progress lines end in a CR alone).
void expect_dos_line_ends(const RunOutput& output) {
  ASSERT_GE(output.out.size(), 2u);
  EXPECT_EQ(output.out.substr(output.out.size() - 2), "\r\n");
  EXPECT_TRUE(kit::has_only_dos_line_ends(output.out)) << output.out;
  EXPECT_TRUE(kit::has_only_dos_line_ends(output.err)) << output.err;
}

// The progress lines on standard error that begin with `prefix`.
std::size_t progress_lines(const RunOutput& output, const std::string& prefix) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < output.err.size()) {
    std::size_t end = output.err.find_first_of("\r\n", start);
    if (end == std::string::npos) end = output.err.size();
    if (output.err.compare(start, prefix.size(), prefix) == 0) ++count;
    start = end + 1;
  }
  return count;
}

// A keystroke at every tick from `first` to `last`.
std::string key_every_tick(int first, int last, const char* key) {
  std::string keys;
  for (int tick = first; tick <= last; ++tick) {
    if (!keys.empty()) keys += ",";
    keys += std::to_string(tick) + ":" + key;
  }
  return keys;
}

struct AutoCase {
  VgaMode mode;
  int runs;
};

void PrintTo(const AutoCase& c, std::ostream* os) {
  *os << "mode " << hex_byte(static_cast<unsigned>(c.mode.number)) << ", " << c.runs << " run(s)";
}

class rastimer_auto : public testing::TestWithParam<AutoCase> {};

}  // namespace

TEST_P(rastimer_auto, measures_line_frame_and_character_clock_and_leaves_register_0_as_found) {
  const AutoCase& c = GetParam();
  const std::string mode_number = hex_byte(static_cast<unsigned>(c.mode.number));
  const RunOutput output = run_com({.com = RASTIMER_COM,
                                    .args = "auto",
                                    .stdout_kind = "file",
                                    .mode = mode_number,
                                    .runs = c.runs,
                                    .timeout_seconds = RUN_TIMEOUT_SECONDS},
                                   "auto-" + mode_number);
  ASSERT_EQ(output.status, 0) << output.err;
  // Plain DOS: no message but the width check's. QEMU's precise model holds
  // bit 3 longer than its vertical retrace registers say (14 lines in mode
  // 12h against 2), and the run says so after each timing line.
  const std::string notice = "RASTIMER: vertical retrace ";
  std::size_t notices = 0;
  for (std::size_t at = output.err.find("RASTIMER: "); at != std::string::npos;
       at = output.err.find("RASTIMER: ", at + 1), ++notices) {
    EXPECT_EQ(output.err.compare(at, notice.size(), notice), 0) << output.err.substr(at, 120);
    EXPECT_NE(output.err.find("not what the controller's registers give.\r\n", at), std::string::npos);
  }
  EXPECT_LE(notices, static_cast<std::size_t>(c.runs));
  const auto runs = blocks_of(output.out, "Horizontal frequency:");
  ASSERT_EQ(runs.size(), static_cast<std::size_t>(c.runs)) << output.out;
  for (const auto& run : runs) expect_results(run, c.mode);

  // Register 0x00 as the mode set it before every run and after every run,
  // so that the next run reads the same value.
  const std::vector<std::string> states = log_lines(output, "crtc00");
  ASSERT_EQ(states.size(), 2u * static_cast<std::size_t>(c.runs));
  for (const std::string& state : states) EXPECT_EQ(state, machine_state(c.mode));
  expect_written_in_blocks(output);
  expect_dos_line_ends(output);
}

INSTANTIATE_TEST_SUITE_P(modes, rastimer_auto,
                         testing::Values(AutoCase{MODE_03, 2}, AutoCase{MODE_12, 1},
                                         AutoCase{MODE_13, 1}),
                         [](const testing::TestParamInfo<AutoCase>& param_info) {
                           return "mode_" +
                                  hex_byte(static_cast<unsigned>(param_info.param.mode.number));
                         });

TEST(rastimer_keys, end_their_phase_only_and_choose_pixel_frequencies_after_the_object_phase) {
  // Mode 3 with standard output on the console. At tick 40 the horizontal
  // phase is under way; at OBJECT_PHASE_KEY_TICK the object phase has just
  // switched to the longer line, so the phase ends 16 spans (about 4 ticks)
  // later with that value still in the register. The build sets the tick:
  // the phases fall at other ticks in a slower build (register 0x00 =
  // 0x5F + 14 from tick 100 to 107 in the 386 build, 102 to 110 in the 8086
  // build).
  const std::string tick = std::to_string(OBJECT_PHASE_KEY_TICK);
  const std::string keys = std::string("40:") + KEY_SPACE + "," + tick + ":" + KEY_8 + "," +
                           tick + ":" + KEY_4 + "," + tick + ":" + KEY_7;
  const RunOutput output = run_com(
      {.com = RASTIMER_COM, .args = "auto", .keys = keys, .timeout_seconds = RUN_TIMEOUT_SECONDS},
      "keys");
  ASSERT_EQ(output.status, 0) << output.err;

  const std::vector<std::string> typed = log_lines(output, "key");
  ASSERT_EQ(typed.size(), 4u);
  ASSERT_EQ(typed[1].substr(0, 18), "key 0938 crtc00 6D")
      << "the object phase keys no longer land while the longer line is set";

  const std::vector<std::string> lines = lines_of(output.out);
  ASSERT_EQ(lines.size(), 9u) << output.out;
  EXPECT_EQ(lines[8].rfind("Uncertainty (1 sigma): line ", 0), 0u) << lines[8];
  EXPECT_EQ(lines[7], vga_timing_line(MODE_03.registers));
  EXPECT_EQ(lines[0].rfind("Horizontal frequency:", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Vertikal   frequency:", 0), 0u);
  const double object_mhz = value_of(lines[2], "Object     frequency:");
  EXPECT_NEAR(value_of(lines[3], "Pixel      frequency:"), 8 * object_mhz, 1e-5);
  EXPECT_NE(lines[3].find("MHz (8 Pixel/Object)"), std::string::npos) << lines[3];
  EXPECT_NEAR(value_of(lines[4], "Pixel      frequency:"), 4 * object_mhz, 1e-5);
  EXPECT_NE(lines[4].find("MHz (4 Pixel/Object)"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[5], "Objects per line 100.");
  EXPECT_EQ(lines[6], "Scan lines 449 non interlaced.");

  // The space ended the horizontal phase long before its 64 estimates, and
  // the vertical phase still ran all its 20 spans; the 8 ended the object
  // phase before its 255 estimates.
  EXPECT_LT(progress_lines(output, "Horizontal frequency:"), 64u);
  EXPECT_EQ(progress_lines(output, "Vertikal   frequency:"), 20u);
  EXPECT_LT(progress_lines(output, "Object     frequency:"), 255u);

  EXPECT_EQ(log_lines(output, "crtc00").back(), machine_state(MODE_03));
  expect_written_line_by_line(output);
  expect_dos_line_ends(output);
}

// Ctrl+Break or Ctrl+C typed in each phase: DOS (the loader's) takes it at
// its next write to the console and calls the program's int 23h handler,
// which puts registers 0x00 and 0x11 back as found, empties the keyboard
// buffer and ends the program with status 5. In the object phase the break
// lands while register 0x00 holds the longer line (0x5F + 14).
TEST(rastimer_break, in_each_phase_leaves_the_card_as_found_and_ends_with_5) {
  const std::string object_tick = std::to_string(OBJECT_PHASE_KEY_TICK);
  const struct {
    const char* phase;
    std::string keys;
    const char* stdout_kind;
    const char* crtc00_at_break;  // nullptr: not checked
  } cases[] = {
      {"horizontal", std::string("20:") + KEY_CTRL_BREAK, "file", "5F"},
      {"vertical", std::string("40:") + KEY_SPACE + ",50:" + KEY_CTRL_BREAK, "file", "5F"},
      {"object", std::string("40:") + KEY_SPACE + "," + object_tick + ":" + KEY_CTRL_BREAK, "file", "6D"},
      {"object-ctrl-c", std::string("40:") + KEY_SPACE + "," + object_tick + ":" + KEY_CTRL_C, "device", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    const RunOutput output = run_com({.com = RASTIMER_COM,
                                      .args = "auto",
                                      .stdout_kind = c.stdout_kind,
                                      .keys = c.keys,
                                      .mode = "03",
                                      .timeout_seconds = RUN_TIMEOUT_SECONDS},
                                     std::string("break-") + c.phase);
    EXPECT_EQ(output.status, 5) << output.err;
    EXPECT_NE(output.err.find("^C\r\n"), std::string::npos);
    const std::vector<std::string> breaks = log_lines(output, "ctrl-c");
    // The vertical phase's break comes at one of its progress lines.
    if (std::string(c.phase) == "vertical") {
      EXPECT_GT(progress_lines(output, "Vertikal   frequency:"), 0u);
    }
    ASSERT_EQ(breaks.size(), 1u);
    if (c.crtc00_at_break != nullptr) {
      EXPECT_EQ(breaks[0].substr(0, 16), std::string("ctrl-c crtc00 ") + c.crtc00_at_break) << breaks[0];
    }
    // Before the run and after it: the same registers, and no keystroke left.
    const std::vector<std::string> states = log_lines(output, "crtc00");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), machine_state(MODE_03));
    EXPECT_EQ(states.back(), machine_state(MODE_03));
    const std::vector<std::string> after = log_lines(output, "crtc11");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1], after[0].substr(0, 9) + " keys 00");
  }
}

TEST(rastimer_sweep, measures_the_modes_the_bios_accepts_and_ends_in_mode_3) {
  // Modes 10h to 14h; SeaBIOS's VGA BIOS has no mode 14h. A key at every tick
  // ends each phase at its first stop test, so that the sweep runs quickly.
  const RunOutput output = run_com({.com = RASTIMER_COM,
                                    .args = "10 15",
                                    .stdout_kind = "file",
                                    .keys = key_every_tick(1, 200, KEY_X),
                                    .timeout_seconds = RUN_TIMEOUT_SECONDS},
                                   "sweep");
  ASSERT_EQ(output.status, 0) << output.err;
  const auto runs = blocks_of(output.out, "Videomode");
  std::vector<std::string> measured;
  for (const auto& run : runs) {
    measured.push_back(run.front());
    // The timing line where the phases, cut short by the keys, still gave a
    // whole number of characters per line and of lines per frame.
    const bool whole = run[4].find(".") == run[4].size() - 1 && run[5].find(" non interlaced.") != std::string::npos;
    ASSERT_EQ(run.size(), whole ? 8u : 7u) << run.front();
    EXPECT_EQ(run.back().rfind("Uncertainty (1 sigma): line ", 0), 0u);
    if (whole) {
      EXPECT_EQ(run[6].rfind("Timing: ", 0), 0u);
    }
    EXPECT_EQ(run[1].rfind("Horizontal frequency:", 0), 0u);
    EXPECT_EQ(run[4].rfind("Objects per line", 0), 0u);
    EXPECT_EQ(run[5].rfind("Scan lines", 0), 0u);
  }
  EXPECT_EQ(measured, (std::vector<std::string>{"Videomode 10", "Videomode 11", "Videomode 12",
                                                "Videomode 13"}));
  EXPECT_EQ(log_lines(output, "crtc00").back(), machine_state(MODE_03));
  expect_written_in_blocks(output);
  expect_dos_line_ends(output);
}

// QEMU's standard VGA without its precise retrace model, and its Cirrus VGA,
// which has none, flip the status bits at every read: there is no signal to
// measure, and no frequency is printed.
TEST(rastimer_status_port, that_changes_with_every_read_gives_no_figure) {
  for (const char* vga : {"dumb", "cirrus"}) {
    SCOPED_TRACE(vga);
    const RunOutput output = run_com({.com = RASTIMER_COM,
                                      .args = "auto",
                                      .stdout_kind = "file",
                                      .vga = vga,
                                      .mode = "03",
                                      .timeout_seconds = RUN_TIMEOUT_SECONDS},
                                     std::string("toggling-") + vga);
    EXPECT_EQ(output.status, 2) << output.err;
    EXPECT_EQ(output.out.find("frequency"), std::string::npos) << output.out;
    const std::vector<std::string> err = lines_of(output.err);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(),
              "RASTIMER: status port 3DAh changes its bits with every read, not with a video "
              "signal; run ended.");
    EXPECT_EQ(log_lines(output, "crtc00").back(), machine_state(MODE_03));
  }
}

// Under Windows 3.1 in enhanced mode one line says that the figures may be
// the host's; the run is the same as without it.
TEST(rastimer_host, windows_enhanced_mode_is_named_and_the_run_goes_on) {
  const RunOutput output = run_com({.com = RASTIMER_COM,
                                    .args = "auto",
                                    .stdout_kind = "file",
                                    .windows = true,
                                    .mode = "03",
                                    .timeout_seconds = RUN_TIMEOUT_SECONDS},
                                   "windows");
  ASSERT_EQ(output.status, 0) << output.err;
  const std::string warning =
      "RASTIMER: under Windows in enhanced mode the timer and video ports are virtualised; the "
      "figures may not be the card's.\r\n";
  EXPECT_EQ(output.err.rfind(warning, 0), 0u) << output.err;
  EXPECT_EQ(output.err.find(warning, 1), std::string::npos);
  expect_results(lines_of(output.out), MODE_03);
}
