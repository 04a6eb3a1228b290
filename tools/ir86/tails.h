// Return sequences shared between routines.
#pragma once

#include <vector>

#include "machine.h"

namespace ir86 {

// The instructions that end a routine's path to its RET, from the last label,
// jump or RET before them, are often the same in many routines (`mov sp, bp;
// pop bp; pop di; pop si; ret 4`). Where such a run of one routine ends the
// same way as one of an earlier routine for more than 4 bytes (a near jump is
// 3), the run's common part becomes `jmp` to a label put into the
// earlier routine at the start of the same instructions. The labels are
// `..@tailN`, which NASM keeps out of its local-label scopes. `routines` is
// every routine of the module, in the order they are printed.
void share_return_tails(std::vector<Code>& routines);

}  // namespace ir86
