// The 8086 build's startup and platform body (src/runtime/dos86,
// src/hw/dos86) on QEMU, through test programs that stand in for the
// translated program and call them as it does (tests/qemu/com86).
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qemu_run.h"
#include "qemu_vga_timing.h"

namespace {

constexpr double QEMU_PIT_HZ = 1193182.0;
constexpr unsigned LINES_PER_SPAN = 192;
constexpr unsigned FRAMES_PER_SPAN = 2;  // timing_probe.asm's frame spans
// The BIOS timer's rate: PIT_HZ / 65536.
constexpr double BIOS_TICKS_PER_SECOND = 1193182.0 / 65536;
// A wait gives up once 596592 ticks of the PIT (0.5 s) have passed.
constexpr double DEAD_WAIT_SECONDS = 596592.0 / QEMU_PIT_HZ;

const std::string NO_CALL_BROKE = "broke 0000";

// "NAME TTTTTTTT spans NNNN": periods per second, each span `periods` long.
double rate_from(const std::string& out, const std::string& name, unsigned periods) {
  for (const std::string& line : lines_of(out)) {
    if (line.rfind(name + " ", 0) != 0) continue;
    const unsigned long ticks = std::stoul(line.substr(name.size() + 1, 8), nullptr, 16);
    const unsigned long spans = std::stoul(line.substr(line.rfind(' ') + 1), nullptr, 16);
    return static_cast<double>(spans * periods) * QEMU_PIT_HZ / static_cast<double>(ticks);
  }
  ADD_FAILURE() << "no line " << name << " in:\n" << out;
  return 0;
}

}  // namespace

TEST(startup86, hands_the_command_tail_to_the_split_and_the_arguments_to_main) {
  struct Case {
    const char* args;
    const char* out;
  };
  // The stand-in split copies the whole tail, its leading blank included.
  const Case cases[] = {
      {"", "argc 0001 [RASTIMER] end\r\n"},
      {"ab  cd", "argc 0002 [RASTIMER] [ ab  cd] end\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunOutput output = run_com({.com = test_com("startup_probe"), .args = c.args},
                                     std::string("startup86-args-") + (c.args[0] ? "two" : "none"));
    EXPECT_EQ(output.out, c.out);
    // main returned 0107h: the exit status is its low byte.
    EXPECT_EQ(output.status, 7);
    EXPECT_EQ(output.err, "");
  }
}

TEST(startup86, places_the_stack_at_the_top_of_memory_and_zeroes_the_storage) {
  struct Case {
    const char* args;  // see startup_probe.asm
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"m", 4, "", "RASTIMER: not enough memory\r\n"},
      {"M", 0, "", ""},  // the top: the image, its storage and 4 KiB, in whole paragraphs
      {"f", 0, "stack-top 0000 memory-top 0000 storage zero\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunOutput output = run_com({.com = test_com("startup_probe"), .args = c.args},
                                     std::string("startup86-memory-") + c.args);
    EXPECT_EQ(output.status, c.status);
    EXPECT_EQ(output.err, c.err);
    if (std::string(c.args) == "M") {
      // stack-top XXXX memory-top XXXX: the same, and below the segment's top.
      const std::string& out = output.out;
      ASSERT_EQ(out.size(), std::string("stack-top 1234 memory-top 1234 storage zero\r\n").size())
          << out;
      EXPECT_EQ(out.substr(10, 4), out.substr(26, 4)) << out;
      EXPECT_NE(out.substr(10, 4), "0000") << out;
      EXPECT_EQ(out.substr(30), " storage zero\r\n");
    } else {
      EXPECT_EQ(output.out, c.out);
    }
  }
}

TEST(sink86, tells_devices_from_files_and_writes_every_byte_to_its_handle) {
  struct Case {
    const char* stdout_kind;
    const char* devices;  // sink_is_device of handles 1 and 2
  };
  for (const Case& c : {Case{"device", "devices 0001 0001"}, Case{"file", "devices 0000 0001"}}) {
    SCOPED_TRACE(c.stdout_kind);
    const RunOutput output =
        run_com({.com = test_com("platform_probe"), .args = "s", .stdout_kind = c.stdout_kind},
                std::string("sink86-") + c.stdout_kind);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out, std::string(c.devices) + "\r\none text in two writes\r\n" +
                              NO_CALL_BROKE + "\r\n");
    EXPECT_EQ(output.err, "to standard error\r\n");
  }
}

// The sink's line ends, in both DOS bodies: the 8086 platform's (its probe's
// case "t", then the probe's "broke" line) and the 386 build's (SINK_PROBE.COM,
// the same writes). Every LF goes out as CR LF unless it follows a CR, of the
// same write or of the last one to that handle; a CR stays as it is; every
// write of the program is one DOS write as long as it grows to no more than
// 640 bytes (a console block with a CR for every fourth byte), and a longer
// one loses nothing.
TEST(sink, writes_each_line_end_as_cr_lf_once_in_one_dos_write) {
  std::string texts = "a line\r\nCR LF stays\r\na CR stays\r\n\r\n";
  for (int i = 0; i < 512 + 513; ++i) texts += "\r\n";
  const std::vector<unsigned long> writes = {8, 24, 1, 2, 640, 384, 640, 386};
  struct Probe {
    const char* name;
    std::string com;
    std::string args;
    std::string broke;  // what the probe writes after the texts
  };
  std::vector<Probe> probes = {{"8086", test_com("platform_probe"), "t", NO_CALL_BROKE + "\r\n"}};
  if (SINK_PROBE_386) probes.push_back({"386", test_com("sink_probe"), "", ""});
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.name);
    const RunOutput output = run_com({.com = probe.com, .args = probe.args, .stdout_kind = "file"},
                                     std::string("sink-line-ends-") + probe.name);
    EXPECT_EQ(output.status, 0);
    EXPECT_TRUE(output.out == texts + probe.broke) << output.out.substr(0, 64);
    EXPECT_EQ(output.err, "progress\r\n");
    const auto runs = stdout_writes_by_run(output);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_GE(runs[0].size(), writes.size());
    EXPECT_EQ(std::vector<unsigned long>(runs[0].begin(), runs[0].begin() + writes.size()), writes);
  }
}

TEST(pc_hw86, key_waiting_takes_nothing_and_key_take_removes_each_keystroke_in_order) {
  const RunOutput output = run_com(
      {.com = test_com("platform_probe"), .args = "k", .keys = "5:0x1E61,5:0x3062,20:0x1071"},
      "pc_hw86-keys");
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out,
            "waiting 0001 0001 key 1E61\r\n"
            "waiting 0001 0001 key 3062\r\n"
            "waiting 0001 0001 key 1071\r\n" +
                NO_CALL_BROKE + "\r\n");
}

TEST(pc_hw86, sets_modes_reads_the_bios_data_area_memory_and_ports_and_switches_the_interrupt_flag) {
  const RunOutput output = run_com({.com = test_com("platform_probe"), .args = "v"}, "pc_hw86-video");
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, "mode 0013 memory 0013 crtc 03D4 cr00 00" + hex_byte(MODE_13.registers.cr00) +
                            "\r\n"
                            "mode 0003 memory 0003 crtc 03D4 cr00 00" +
                            hex_byte(MODE_03.registers.cr00) +
                            "\r\n"
                            "if 0000 0001\r\n" +
                            NO_CALL_BROKE + "\r\n");
}

// The loader's tiny DOS is DOS 5.00 with no multiplex handler, or answers
// 1600h as Windows 3.1 in enhanced mode.
TEST(pc_hw86, asks_dos_and_the_multiplex_interrupt_what_runs_underneath) {
  for (bool windows : {false, true}) {
    SCOPED_TRACE(windows ? "windows" : "dos");
    const RunOutput output = run_com({.com = test_com("platform_probe"), .args = "h", .windows = windows},
                                     windows ? "pc_hw86-host-windows" : "pc_hw86-host");
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(output.out, std::string("dos 0005 true 0005 mux ") + (windows ? "0A03" : "1600") +
                              " 4680\r\n" + NO_CALL_BROKE + "\r\n");
  }
}

TEST(edge_samples86, time_lines_and_frames_as_qemus_vga_gives_them) {
  for (const VgaMode& mode : {MODE_03, MODE_12}) {
    const std::string number = hex_byte(static_cast<unsigned>(mode.number));
    SCOPED_TRACE("mode " + number);
    const RunOutput output = run_com(
        {.com = test_com("timing_probe"), .args = "t", .mode = number}, "edge86-" + number);
    ASSERT_EQ(output.status, 0);
    const double line = rate_from(output.out, "line-ticks", LINES_PER_SPAN);
    const double frame = rate_from(output.out, "frame-ticks", FRAMES_PER_SPAN);
    std::cout << "mode " << number << ": line " << line << " Hz (QEMU " << qemu_line_rate(mode.registers)
              << "), frame " << frame << " Hz (QEMU " << qemu_frame_rate(mode.registers) << ")\n";
    EXPECT_NEAR(line / qemu_line_rate(mode.registers), 1.0, 1e-4);
    EXPECT_NEAR(frame / qemu_frame_rate(mode.registers), 1.0, 1e-4);
    // One frame against one frame: nothing left but the samples' jitter.
    const std::string zero = lines_of(output.out).at(2);
    ASSERT_EQ(zero.rfind("frame-zero ", 0), 0u) << output.out;
    const int ticks = static_cast<int16_t>(std::stoul(zero.substr(11), nullptr, 16));
    EXPECT_LE(std::abs(ticks), 2) << zero;
    EXPECT_EQ(lines_of(output.out).at(3), NO_CALL_BROKE);
  }
}

TEST(edge_samples86, give_up_on_a_bit_that_never_changes_after_half_a_second) {
  const RunOutput output = run_com({.com = test_com("timing_probe"), .args = "d", .mode = "03"},
                                   "edge86-dead");
  ASSERT_EQ(output.status, 0);
  const std::vector<std::string> lines = lines_of(output.out);
  ASSERT_EQ(lines.size(), 4u) << output.out;
  const double expected_ticks = DEAD_WAIT_SECONDS * BIOS_TICKS_PER_SECOND;  // about 9.1
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_EQ(lines[i].rfind("dead 0000 ticks ", 0), 0u);
    const double ticks = static_cast<double>(std::stoul(lines[i].substr(16), nullptr, 16));
    EXPECT_NEAR(ticks, expected_ticks, 2.0);
  }
  EXPECT_EQ(lines[3], NO_CALL_BROKE);
}
