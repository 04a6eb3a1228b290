// Register allocation over one function's machine code (see regalloc.cpp).
#pragma once

#include <cstdint>
#include <set>

#include "machine.h"

namespace ir86 {

// Moves the words off BP named in `slots` (offsets of words whose address
// the program never takes) into AX, BX, CX, DX, SI or DI wherever no value
// that is live at the same time holds that register. A slot some
// instruction names in a way other than as its whole word (or its low byte)
// stays in memory. SI and DI, which a routine keeps for its caller, are
// saved around the function when it uses them. A word in `block_local`
// holds values of one block each, never one live across a block's label
// (a label not beginning ".@"): in each block it is a variable of its own.
//
// The variables that stay in memory then share new words below the frame
// where their values never meet, and the prologue's `sub sp, N` grows by
// them; `spilled` gets their offsets (none when the code has no such
// prologue: then they stay where they are).
//
// The slots take registers greedily, those that save the most bytes first
// (or the most for each instruction they are live across, or for each place
// they interfere with), a register that no move prefers chosen SI and DI
// first (or BX, CX and DX first): which gives the shortest code depends on
// the routine, so the code generator tries each way, and tries giving the
// variables a way left in memory their registers first.
struct AllocationWay {
  bool per_instruction_held = false;
  bool scratch_first = false;
  bool per_interference = false;
  // Variables (numbered in the order the code first names them, a block's
  // word once in each block) that choose their registers before all the
  // others, in this order.
  std::vector<size_t> first;
};
// `in_memory`, when given, gets the variables that took no register.
Code allocate_registers(const Code& code, const std::set<int32_t>& slots, const std::set<int32_t>& block_local,
                        std::vector<int32_t>& spilled, const AllocationWay& way = {},
                        std::vector<size_t>* in_memory = nullptr);

}  // namespace ir86
