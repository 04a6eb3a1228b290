// RASTIMER.COM on processors other than QEMU's usual one: the refusal an
// 8086, 8088, 80186 or 80286 gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "com_image.h"
#include "qemu_run.h"

namespace {

constexpr uint32_t COM_ORIGIN = 0x100;
constexpr uint8_t OPCODE_JB = 0x72;
constexpr uint8_t OPCODE_JAE = 0x73;

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// No emulator here has an older processor than a 386, so the copy run here
// has the check's one decision inverted: a 386 then takes the way an older
// processor takes, through the program's own refusal code.
TEST(processor_check, refuses_a_processor_before_the_386_on_standard_error_with_status_3) {
  const auto decision = find_symbol(read_symbols(RASTIMER_SYM), "cpu_check_decision");
  ASSERT_TRUE(decision) << "no cpu_check_decision in " << RASTIMER_SYM;
  std::vector<char> image = file_bytes(RASTIMER_COM);
  const uint32_t at = decision->address - COM_ORIGIN;
  ASSERT_LT(at, image.size());
  ASSERT_EQ(static_cast<uint8_t>(image[at]), OPCODE_JB)
      << "the decision is no longer the jb that the refusal follows";
  image[at] = static_cast<char>(OPCODE_JAE);

  const std::filesystem::path older = std::filesystem::path(QEMU_RUN_DIR) / "older-processor.com";
  std::filesystem::create_directories(older.parent_path());
  std::ofstream(older, std::ios::binary)
      .write(image.data(), static_cast<std::streamsize>(image.size()));

  const RunOutput output = run_com({.com = older.string(), .args = "auto"}, "older-processor");
  EXPECT_EQ(output.status, 3);
  EXPECT_EQ(output.err, "RASTIMER: this program needs a 386 or later processor.\r\n");
  EXPECT_EQ(output.out, "");
  // Nothing of the machine was touched: register 0x00 and the mode as found.
  const std::vector<std::string> states = log_lines(output, "crtc00");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0], states[1]);
}

namespace {

// The copy of RASTIMER.COM whose check reads `readback` as FLAGS bits 12-15:
// the check's "popf; pushf; pop ax" becomes "mov ax, readback", so that the
// real decision code sees what each processor gives. Empty when the check
// no longer holds that sequence once before its decision.
std::string with_flags_readback(uint16_t readback) {
  const std::vector<Symbol> symbols = read_symbols(RASTIMER_SYM);
  const auto entry = find_symbol(symbols, "dos_entry");
  const auto decision = find_symbol(symbols, "cpu_check_decision");
  if (!entry || !decision) return "";
  std::vector<char> image = file_bytes(RASTIMER_COM);
  const std::string read_flags = "\x9D\x9C\x58";  // popf; pushf; pop ax
  const std::string_view check(image.data(), decision->address - COM_ORIGIN);
  const size_t at = check.find(read_flags);
  if (at == std::string_view::npos || check.find(read_flags, at + 1) != std::string_view::npos)
    return "";
  image[at] = static_cast<char>(0xB8);  // mov ax, imm16
  image[at + 1] = static_cast<char>(readback & 0xFF);
  image[at + 2] = static_cast<char>(readback >> 8);
  const std::filesystem::path path =
      std::filesystem::path(QEMU_RUN_DIR) / ("flags-" + std::to_string(readback) + ".com");
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(image.data(), static_cast<std::streamsize>(image.size()));
  return path.string();
}

}  // namespace

// A slash as argument ends the program at once with the usage message and
// status 1, once it is past the check.
TEST(processor_check, refuses_the_flags_of_the_8086_class_and_the_286_and_takes_those_of_a_386) {
  struct Case {
    const char* processor;
    uint16_t readback;  // FLAGS after writing 1 to bits 12-15
    int status;
  };
  const Case cases[] = {
      {"8086, 8088, 80186", 0xF002, 3},   // bits 12-15 always 1
      {"80286 in real mode", 0x0002, 3},  // bits 12-15 cannot be set
      {"386 and later", 0x7002, 1},       // IOPL and NT set, bit 15 clear
      {"386 under a monitor that keeps IOPL 3", 0x3002, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processor);
    const std::string com = with_flags_readback(c.readback);
    ASSERT_FALSE(com.empty()) << "no single popf; pushf; pop ax before the decision";
    const RunOutput output =
        run_com({.com = com, .args = "/"}, "flags-" + hex_byte(c.readback >> 8));
    EXPECT_EQ(output.status, c.status) << output.err;
    EXPECT_EQ(output.err.rfind("RASTIMER: this program needs", 0) == 0, c.status == 3)
        << output.err;
  }
}
