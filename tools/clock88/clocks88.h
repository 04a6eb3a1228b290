// The clocks a 4.77 MHz 8088 (IBM PC 5150) takes for one executed
// instruction: the larger of
//   - its execution clocks, Intel's published 8088 figures (the 8086's, with
//     4 more for every word the 8-bit bus moves in two bytes), with the
//     effective address's clocks, plus one wait state for every I/O byte
//     (the PC's I/O bus cycles are 5 clocks, memory cycles 4), and
//   - its bus time: 4 clocks for every byte of the instruction fetched and
//     every byte of memory read or written, 5 for every I/O byte. After a
//     taken branch the queue is empty and every byte is fetched again.
// Where the published figure is a range (MUL, DIV), the upper end.
#pragma once

#include <cstdint>

#include "decode86.h"

namespace clock88 {

// What the bytes alone do not say, from the run.
struct Dynamic {
  bool taken = false;         // a conditional branch or loop went to its target
  uint32_t repetitions = 0;   // a REP string instruction's iterations
  uint8_t shift_count = 1;    // CL for a shift by CL
};

struct Clocks {
  uint32_t execution = 0;
  uint32_t bus = 0;
  uint32_t total = 0;  // the larger of the two
};

Clocks clocks88(const Instruction& in, const Dynamic& run);

// Whether the instruction decides between its target and the next one.
bool is_conditional(Kind kind);

}  // namespace clock88
