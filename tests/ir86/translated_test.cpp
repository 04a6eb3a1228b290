// Test programs translated for the 8086 and run on QEMU with our loader:
// their standard output must be the host build's, byte for byte.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qemu_run.h"

namespace {

// Wall time for one QEMU run: each program takes about a second alone, and
// a wrongly translated loop may never end.
constexpr int RUN_TIMEOUT_SECONDS = 180;

std::string host_output(const std::string& name) {
  const std::string command = std::string(HOST_PROGRAM_DIR) + "/ir86_" + name + "_host";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char block[4096];
  for (size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// Runs the translated program and compares its output with the expected
// bytes, line by line so that a failure names the table or case that differs.
void expect_output(const std::string& name, const std::string& expected) {
  ASSERT_FALSE(expected.empty());
  ComRun run;
  run.com = std::string(TEST_COM_DIR) + "/" + name + ".com";
  run.stdout_kind = "file";
  run.timeout_seconds = RUN_TIMEOUT_SECONDS;
  const RunOutput output = run_com(run, name);
  EXPECT_EQ(output.status, 0);
  const std::vector<std::string> want = lines_of(expected);
  const std::vector<std::string> got = lines_of(output.out);
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i] != got[i]) {
      ADD_FAILURE() << "line " << i + 1 << " differs:\n  host: " << want[i] << "\n  8086: " << got[i];
      return;
    }
  }
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(output.out == expected);
}

void expect_hosts_bytes(const std::string& name) { expect_output(name, host_output(name)); }

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(translated_program, integer_operations_print_the_hosts_bytes) { expect_hosts_bytes("integer_ops"); }

// The formatter on the values and formats of its host tests, and the
// hexadecimal conversion on its cases.
TEST(translated_program, formatter_and_hex_conversion_print_the_hosts_bytes) {
  expect_hosts_bytes("runtime_cases");
}

// The extended-precision arithmetic on the fixed cases of its differential test.
TEST(translated_program, extended_arithmetic_prints_the_hosts_bytes) { expect_hosts_bytes("extended_cases"); }

// Arguments, results and kept registers between translated code and NASM.
TEST(translated_program, calls_to_and_from_nasm_keep_the_conventions) { expect_hosts_bytes("conventions"); }

// Shapes once translated wrongly: an 8-bit rotate, a load used after a store
// to its place, overlapping memmoves, a word store into a 32-bit load.
TEST(translated_program, shapes_once_translated_wrongly_print_the_hosts_bytes) { expect_hosts_bytes("miscompiles"); }

// The register values of a VGA, an EGA and a 6845 turned into the timing line.
TEST(translated_program, timing_lines_from_register_values_print_the_hosts_bytes) { expect_hosts_bytes("timing_cases"); }

// The hand-written IR cases of each opcode and predicate at each width, both
// operands variable or a constant on either side (case_table/): each line
// the translated program prints must be what the IR means, computed on the
// host.
class case_table : public testing::TestWithParam<int> {};

TEST_P(case_table, every_case_gives_what_the_ir_means) {
  const std::string width = std::to_string(GetParam());
  expect_output("cases_i" + width, file_text(std::string(CASE_TABLE_DIR) + "/i" + width + "/expected.txt"));
}

INSTANTIATE_TEST_SUITE_P(widths, case_table, testing::Values(1, 8, 16, 32, 64),
                         [](const testing::TestParamInfo<int>& width) { return "i" + std::to_string(width.param); });
