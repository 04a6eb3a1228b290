// The processor check at the entry of RASTIMER.COM runs before anything
// knows the processor, so every instruction from the entry up to the end of
// the refusal must be one that an 8086 executes: no 186, 286 or 386
// instruction, no operand- or address-size prefix, and nothing for a
// coprocessor that an 8088 PC seldom has.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "com_image.h"

namespace {

constexpr uint32_t COM_ORIGIN = 0x100;
constexpr uint8_t OPCODE_JB = 0x72;

// Why the bytes of one instruction are not an 8086 instruction; empty when
// they are.
std::string why_not_8086(const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  // Prefixes the 8086 has: segment overrides, LOCK, REPNE, REP.
  while (at < bytes.size() &&
         (bytes[at] == 0x26 || bytes[at] == 0x2E || bytes[at] == 0x36 || bytes[at] == 0x3E ||
          bytes[at] == 0xF0 || bytes[at] == 0xF2 || bytes[at] == 0xF3)) {
    ++at;
  }
  if (at >= bytes.size()) return "prefixes with no opcode";
  const uint8_t opcode = bytes[at];
  if (opcode == 0x66 || opcode == 0x67) return "an operand- or address-size prefix (386)";
  if (opcode == 0x64 || opcode == 0x65) return "an FS or GS prefix (386)";
  if (opcode == 0x0F) return "a two-byte opcode (286 and later)";
  if (opcode >= 0x60 && opcode <= 0x6F)
    return "pusha, popa, bound, arpl, push or imul immediate, ins or outs (186 and later)";
  if (opcode == 0xC0 || opcode == 0xC1) return "a shift by an immediate count (186)";
  if (opcode == 0xC8 || opcode == 0xC9) return "enter or leave (186)";
  if (opcode >= 0xD8 && opcode <= 0xDF) return "a coprocessor instruction";
  if (opcode == 0x9B) return "wait, which hangs with no coprocessor";
  if (opcode == 0xD6 || opcode == 0xF1) return "an undocumented opcode";
  if ((opcode == 0x8C || opcode == 0x8E) && at + 1 < bytes.size() && ((bytes[at + 1] >> 3) & 7) > 3)
    return "a segment register the 8086 does not have";
  return "";
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(why_not_8086, tells_8086_instructions_from_later_ones) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool is_8086;
  };
  const Case cases[] = {
      {{0x9C}, true},                     // pushf
      {{0x72, 0x13}, true},               // jb
      {{0xF3, 0xAA}, true},               // rep stosb
      {{0x26, 0x8B, 0x07}, true},         // mov ax, es:[bx]
      {{0x8E, 0xD8}, true},               // mov ds, ax
      {{0xD1, 0xE0}, true},               // shl ax, 1
      {{0x66, 0x9C}, false},              // pushfd
      {{0x67, 0x8B, 0x03}, false},        // mov ax, [ebx]
      {{0xC1, 0xE0, 0x02}, false},        // shl ax, 2
      {{0x6A, 0x03}, false},              // push 3
      {{0x60}, false},                    // pusha
      {{0xC9}, false},                    // leave
      {{0x0F, 0xB7, 0xE4}, false},        // movzx sp, sp
      {{0x8E, 0xE0}, false},              // mov fs, ax
      {{0x2E, 0x66, 0x8B, 0x07}, false},  // a size prefix after a segment override
      {{0xDB, 0xE3}, false},              // fninit
      {{0x9B}, false},                    // wait
  };
  for (const Case& c : cases) {
    std::ostringstream bytes;
    for (uint8_t b : c.bytes) bytes << std::hex << " " << unsigned{b};
    SCOPED_TRACE(bytes.str());
    EXPECT_EQ(why_not_8086(c.bytes).empty(), c.is_8086) << why_not_8086(c.bytes);
  }
}

TEST(processor_check, runs_only_8086_instructions_from_the_entry_to_the_end_of_the_refusal) {
  const std::vector<Symbol> symbols = read_symbols(RASTIMER_SYM);
  const auto entry = find_symbol(symbols, "dos_entry");
  const auto decision = find_symbol(symbols, "cpu_check_decision");
  const auto end = find_symbol(symbols, "cpu_check_end");
  ASSERT_TRUE(entry && decision && end) << "dos_entry, cpu_check_decision and cpu_check_end are "
                                           "not all in "
                                        << RASTIMER_SYM;
  ASSERT_EQ(entry->address, COM_ORIGIN) << "the check is not the first code DOS runs";
  ASSERT_LT(decision->address, end->address);

  const std::vector<uint8_t> image = file_bytes(RASTIMER_COM);
  ASSERT_GE(image.size() + COM_ORIGIN, end->address);
  const auto code = disassemble(OBJDUMP, RASTIMER_COM, end->address);
  ASSERT_FALSE(code.empty()) << "objdump gave no code for " << RASTIMER_COM;

  // The instructions follow each other from the entry to the end, with the
  // decision among them, so that nothing in between goes unchecked.
  uint32_t next = entry->address;
  bool decision_seen = false;
  for (const auto& [address, instruction] : code) {
    ASSERT_EQ(address, next) << "the decoding skips bytes before " << std::hex << address;
    decision_seen |= address == decision->address;
    const auto first = image.begin() + (address - COM_ORIGIN);
    const std::vector<uint8_t> bytes(first, first + instruction.length);
    const std::string why = why_not_8086(bytes);
    EXPECT_TRUE(why.empty()) << std::hex << address << ": " << instruction.text() << ": " << why;
    std::cout << "    " << std::hex << address << ": " << instruction.text() << "\n";
    next = address + instruction.length;
  }
  EXPECT_EQ(next, end->address);
  EXPECT_TRUE(decision_seen) << "cpu_check_decision is not at an instruction";

  // A 386 takes the decision's short jump past the refusal; an older
  // processor runs into the refusal, which ends the program in the block.
  ASSERT_EQ(image.at(decision->address - COM_ORIGIN), OPCODE_JB);
  const int8_t displacement = static_cast<int8_t>(image.at(decision->address - COM_ORIGIN + 1));
  EXPECT_EQ(decision->address + 2 + displacement, end->address);
}
