// RASTIMER.COM must run on a 386SX or 486SX with no coprocessor, where an
// x87 instruction either faults (int 7) or waits forever for an answer. The
// program holds none, from its entry to the end of its code: no escape opcode (D8-DF) and no WAIT (9B),
// whatever prefixes come before them. A floating-point operation or a
// compiler flag that brings one back fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "com_image.h"

namespace {

constexpr uint32_t COM_ORIGIN = 0x100;

bool is_prefix(uint8_t byte) {
  switch (byte) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                                // operand, address size
    case 0xF0: case 0xF2: case 0xF3:                                     // lock, repeats
      return true;
    default:
      return false;
  }
}

bool is_x87(const std::vector<uint8_t>& image, const Instruction& instruction) {
  for (uint32_t at = instruction.address; at < instruction.address + instruction.length; ++at) {
    uint8_t byte = image.at(at - COM_ORIGIN);
    if (is_prefix(byte)) continue;
    return (byte >= 0xD8 && byte <= 0xDF) || byte == 0x9B;
  }
  return false;
}

}  // namespace

TEST(rastimer_com, compiled_code_has_no_x87_instruction_nor_wait) {
  std::vector<Symbol> symbols = read_symbols(RASTIMER_SYM);
  auto code_end = find_symbol(symbols, "__text_end");
  ASSERT_TRUE(code_end) << "no __text_end in " << RASTIMER_SYM;
  std::ifstream file(RASTIMER_COM, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto code = disassemble(OBJDUMP, RASTIMER_COM, code_end->address);
  ASSERT_FALSE(code.empty());

  // Every instruction from the entry at 0x100 to the end of the code, the
  // entry's own block included: not even a FNINIT may stay.
  uint32_t checked = 0;
  for (auto it = code.begin(); it != code.end() && it->first < code_end->address; ++it) {
    const Instruction& instruction = it->second;
    bool x87 = is_x87(image, instruction) || instruction.mnemonic[0] == 'f' ||
               instruction.mnemonic == "wait";
    EXPECT_FALSE(x87) << "at " << std::hex << instruction.address << ": " << instruction.text();
    ++checked;
  }
  EXPECT_GT(checked, 1000u);
}
