// The frame of one function after register allocation.
#pragma once

#include <cstdint>
#include <vector>

#include "machine.h"

namespace ir86 {

// A piece of the frame below BP: an alloca's bytes or a value's slot.
struct FrameObject {
  int32_t offset;  // off BP, negative
  int32_t size;    // bytes, even
  // An alloca, which pointers reach: one past its end still names it. The
  // plan leaves two bytes free above it so that such an address is not
  // taken for the next object's.
  bool pointed = false;
};

// Lays the objects that the code still names in memory out again, the
// smallest nearest BP, so that most take a one-byte displacement (-128 to
// 127), and sets the prologue's `sub sp, N` to the frame that is left (a
// frame of 2 or 4 bytes: one or two `push ax`, shorter).
// Every BP-relative operand below BP must lie inside one of `objects`.
Code lay_out_frame(const Code& code, const std::vector<FrameObject>& objects);

// A routine that names no memory off BP, and whose SP its own pushes and
// pops bring back, needs no frame: its `push bp; mov bp, sp` and each `pop
// bp` before a RET go (4 bytes).
Code drop_unused_frame(const Code& code);

}  // namespace ir86
