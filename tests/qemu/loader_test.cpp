// The boot loader's tiny DOS, its fault hooks and its keystroke script, shown
// with small test programs (tests/qemu/com).
#include <string>

#include <gtest/gtest.h>

#include "qemu_run.h"

namespace {

unsigned long bytes_logged_for_stdout(const RunOutput& output) {
  unsigned long total = 0;
  for (const auto& run : stdout_writes_by_run(output)) {
    for (unsigned long count : run) total += count;
  }
  return total;
}

}  // namespace

TEST(dos_write, sends_standard_output_to_com1_and_standard_error_to_the_debug_console) {
  const RunOutput output = run_com({.com = test_com("echo"), .args = "x"}, "write");
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out,
            "[ x]\n"
            "info 80D3 80D3\n"
            "bad-handle FFFF 0006\n"
            "runs 0001\n");
  EXPECT_EQ(output.err, "to standard error\r\n");
  EXPECT_EQ(bytes_logged_for_stdout(output), output.out.size());
}

TEST(dos_device_info, answers_the_stdout_option_for_handle_1_and_the_console_for_handle_2) {
  struct Case {
    const char* stdout_kind;
    const char* info_line;
  };
  for (const Case& c : {Case{"file", "info 0002 80D3"}, Case{"device", "info 80D3 80D3"}}) {
    SCOPED_TRACE(c.stdout_kind);
    const RunOutput output =
        run_com({.com = test_com("echo"), .stdout_kind = c.stdout_kind},
                std::string("device-info-") + c.stdout_kind);
    EXPECT_EQ(output.status, 0);
    EXPECT_EQ(lines_of(output.out).at(1), c.info_line);
  }
}

TEST(prepare_program, gives_every_run_the_command_tail_and_a_fresh_copy) {
  struct Case {
    const char* args;
    const char* tail_line;  // the tail between brackets, leading blank included
  };
  for (const Case& c : {Case{"", "[]"}, Case{"two  words", "[ two  words]"}}) {
    SCOPED_TRACE(c.args);
    const RunOutput output = run_com({.com = test_com("echo"), .args = c.args, .runs = 2},
                                     std::string("tail-") + (c.args[0] ? "words" : "empty"));
    EXPECT_EQ(output.status, 0);
    const std::string one_run = std::string(c.tail_line) +
                                "\ninfo 80D3 80D3\nbad-handle FFFF 0006\n"
                                "runs 0001\n";  // the program's own counter, from a fresh copy
    EXPECT_EQ(output.out, one_run + one_run);
    EXPECT_EQ(log_lines(output, "run").size(), 2u);
  }
}

TEST(machine_exit, reports_how_the_program_ended) {
  struct Case {
    const char* way;        // first letter of the command tail, see ends.asm
    int status;
    const char* log_event;  // the loader's log line naming the end
    int timeout_seconds = 60;
    bool cr0_em = false;
  };
  const Case cases[] = {
      {"d", STATUS_DIVIDE_ERROR, "fault divide-error 2000:"},
      {"u", STATUS_INVALID_OPCODE, "fault invalid-opcode 2000:"},
      {"s", STATUS_UNSUPPORTED, "unsupported-int21 AX 30"},
      {"r", 0, "exit 00"},
      {"t", 0, "exit 00"},
      {"z", 0, "exit 00"},
      {"x", 3, "exit 03"},
      {"h", 124, nullptr, 3},  // a run that never ends meets the timeout
      // An x87 instruction runs on the emulated coprocessor, and faults once
      // CR0.EM says there is none.
      {"f", 0, "exit 00"},
      {"f", STATUS_NO_COPROCESSOR, "fault no-coprocessor 2000:", 60, true},
  };
  for (const Case& c : cases) {
    const std::string name = std::string("end-") + c.way + (c.cr0_em ? "-cr0-em" : "");
    SCOPED_TRACE(name);
    const RunOutput output = run_com({.com = test_com("ends"),
                                      .args = c.way,
                                      .cr0_em = c.cr0_em,
                                      .timeout_seconds = c.timeout_seconds},
                                     name);
    EXPECT_EQ(output.status, c.status);
    EXPECT_EQ(output.out, "start\n");
    if (c.log_event != nullptr) {
      bool found = false;
      for (const std::string& line : output.loader) found |= line.rfind(c.log_event, 0) == 0;
      EXPECT_TRUE(found) << "no loader line beginning with " << c.log_event;
    }
  }
}

TEST(key_tick, types_keystrokes_into_the_bios_buffer_at_their_ticks) {
  const RunOutput output =
      run_com({.com = test_com("keys"), .keys = "5:0x1E61,5:0x3062,20:0x1071"}, "keys-timed");
  EXPECT_EQ(output.status, 0);
  // keystroke word, then BIOS ticks since the program began (hexadecimal)
  EXPECT_EQ(output.out, "1E61 0005\n3062 0005\n1071 0014\n");
}

TEST(key_tick, drops_keystrokes_that_find_the_buffer_full) {
  // The BIOS buffer holds 15 keystrokes: one of its 16 slots always stays free.
  std::string keys;
  for (int i = 0; i < 17; ++i) keys += "1:0x1E61,";
  keys += "2:0x1071";
  const RunOutput output = run_com({.com = test_com("keys"), .keys = keys}, "keys-full");
  EXPECT_EQ(output.status, 0);
  std::string expected;
  for (int i = 0; i < 15; ++i) expected += "1E61 0001\n";
  expected += "1071 0002\n";
  EXPECT_EQ(output.out, expected);
  EXPECT_EQ(log_lines(output, "key-dropped").size(), 2u);
}

TEST(resident_entry, starts_the_program_at_the_same_virtual_time_in_every_machine) {
  // The probe's tick totals move with the program's start phase against the
  // raster and the PIT; the boot's disk reads end at host-dependent times.
  const RunOutput first = run_com({.com = test_com("retrace_probe")}, "repeat-1");
  const RunOutput second = run_com({.com = test_com("retrace_probe")}, "repeat-2");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.loader, second.loader);
}
