// Instructions with their clocks on a 4.77 MHz 8088: Intel's published
// execution clocks where they are longer than the bus time, the bus time
// (4 clocks a byte fetched or moved, 5 an I/O byte) where it is longer.
#include <gtest/gtest.h>

#include <vector>

#include "clocks88.h"
#include "decode86.h"

using namespace clock88;

namespace {

struct Case {
  const char* text;
  std::vector<uint8_t> bytes;
  uint8_t length;
  uint32_t clocks;
  bool taken = false;
  uint32_t repetitions = 0;
  uint8_t shift_count = 1;
};

TEST(clocks88, instructions_with_their_published_clocks) {
  const Case cases[] = {
      // The edge wait's pass and the latch path, bus-bound.
      {"in al,dx", {0xEC}, 1, 9},
      {"test al,ah", {0x84, 0xE0}, 2, 8},
      {"loopz taken", {0xE1, 0xFB}, 2, 18, true},
      {"loopz not taken", {0xE1, 0xFB}, 2, 8},
      {"loopnz taken", {0xE0, 0xFB}, 2, 19, true},
      {"jnz taken", {0x75, 0x10}, 2, 16, true},
      {"jnz not taken", {0x75, 0x10}, 2, 8},
      {"jcxz taken", {0xE3, 0x10}, 2, 18, true},
      {"in al,40h", {0xE4, 0x40}, 2, 13},
      {"out 43h,al", {0xE6, 0x43}, 2, 13},
      {"in ax,dx", {0xED}, 1, 14},
      {"mov al,0", {0xB0, 0x00}, 2, 8},
      {"mov cx,512", {0xB9, 0x00, 0x02}, 3, 12},
      {"mov [di],bx", {0x89, 0x1D}, 2, 18},
      {"mov word [1234h],37287", {0xC7, 0x06, 0x34, 0x12, 0xA7, 0x91}, 6, 32},
      {"inc di", {0x47}, 1, 4},
      {"cmp di,bp", {0x39, 0xEF}, 2, 8},
      {"jmp short", {0xEB, 0x02}, 2, 15},
      {"mov al,[es:di]", {0x26, 0x8A, 0x05}, 3, 16},
      // Execution-bound: the published figures with their EA clocks.
      {"add [bx+si+4],ax", {0x01, 0x40, 0x04}, 3, 16 + 11 + 8},
      {"add [bp+di+4],ax", {0x01, 0x43, 0x04}, 3, 16 + 11 + 8},
      {"add [bx+di+4],ax", {0x01, 0x41, 0x04}, 3, 16 + 12 + 8},
      {"mul bx", {0xF7, 0xE3}, 2, 133},
      {"mul bl", {0xF6, 0xE3}, 2, 77},
      {"div word [bx]", {0xF7, 0x37}, 2, 172 + 5},
      {"idiv cx", {0xF7, 0xF9}, 2, 184},
      {"push ax", {0x50}, 1, 15},
      {"pop ax", {0x58}, 1, 12},
      {"push word [bp+6]", {0xFF, 0x76, 0x06}, 3, 24 + 9},
      {"call near", {0xE8, 0x00, 0x10}, 3, 23},
      {"call bx", {0xFF, 0xD3}, 2, 20},
      {"ret", {0xC3}, 1, 20},
      {"ret 4", {0xC2, 0x04, 0x00}, 3, 24},
      {"shl ax,cl by 4", {0xD3, 0xE0}, 2, 8 + 16, false, 0, 4},
      {"rcl dx,1", {0xD1, 0xD2}, 2, 8},
      {"rep movsb, 10 times", {0xF3, 0xA4}, 2, 9 + 10 * 17, false, 10},
      {"rep stosw, 10 times", {0xF3, 0xAB}, 2, 9 + 10 * 14, false, 10},
      {"rep movsb, none", {0xF3, 0xA4}, 2, 9},
      {"lodsb", {0xAC}, 1, 12},
      {"int 21h", {0xCD, 0x21}, 2, 71},
      {"iret", {0xCF}, 1, 44},
      {"xchg al,ah", {0x86, 0xC4}, 2, 8},
      {"lea bp,[di+6]", {0x8D, 0x6D, 0x06}, 3, 12},
      {"les bx,[bp+4]", {0xC4, 0x5E, 0x04}, 3, 24 + 9},
      {"cwd", {0x99}, 1, 5},
      {"sub [wait_units_left],dx: bus-bound", {0x29, 0x16, 0x00, 0x20}, 4, 4 * (4 + 4)},
  };
  for (const Case& c : cases) {
    Instruction in = decode86(c.bytes.data(), c.bytes.size(), 0, 0x100);
    ASSERT_NE(in.kind, Kind::unknown) << c.text;
    EXPECT_EQ(in.length, c.length) << c.text;
    Dynamic run;
    run.taken = c.taken;
    run.repetitions = c.repetitions;
    run.shift_count = c.shift_count;
    EXPECT_EQ(clocks88(in, run).total, c.clocks) << c.text;
  }
}

TEST(decode86, branch_targets_are_offsets_in_the_segment) {
  const uint8_t code[] = {0x90, 0xEB, 0xFD, 0xE8, 0xFA, 0xFF, 0xE2, 0x00};
  EXPECT_EQ(decode86(code, sizeof code, 1, 0x100).target, 0x100);  // jmp short back to the NOP
  EXPECT_EQ(decode86(code, sizeof code, 3, 0x100).target, 0x100);  // call near to it
  EXPECT_EQ(decode86(code, sizeof code, 6, 0x100).target, 0x108);  // loop to the next instruction
}

TEST(decode86, refuses_what_no_8086_has_and_what_runs_off_the_end) {
  const std::vector<std::vector<uint8_t>> refused = {
      {0x0F, 0xB6, 0xC0},        // movzx
      {0x66, 0x40},              // operand-size prefix
      {0xC1, 0xE0, 0x04},        // shl ax,4 (80186)
      {0x6A, 0x01},              // push imm8 (80186)
      {0xC8, 0x04, 0x00, 0x00},  // enter
      {0xB8, 0x34},              // mov ax,imm16 cut short
      {0x8D, 0xC0},              // lea with a register operand
  };
  for (const auto& bytes : refused) {
    EXPECT_EQ(decode86(bytes.data(), bytes.size(), 0, 0x100).kind, Kind::unknown) << int{bytes[0]};
  }
}

}  // namespace
