// The peepholes over one function's machine code.
#pragma once

#include <cstdint>
#include <set>

#include "machine.h"

namespace ir86 {

// The code of one function as the code generator makes it. Every label but
// an internal one (".@N") begins one of the IR's blocks; a word off BP in
// `block_slots` (its offset) holds a value of one block, read only there and
// never through a pointer.
//
// Register mirrors: after `mov word X, R` or `mov R, X` the register R (AX,
// BX, CX or DX) holds what the memory X holds, until R, X or a word that
// shares a byte with X is written: a later `mov R2, X` becomes `mov R2, R`,
// or goes when R2 is R. X is a slot off BP, a global or an absolute address
// (never memory through BX, which changes). Any label ends what is known,
// and so does a call; a write through a pointer ends it too, except for the
// words off BP in `unreached`, which no pointer reaches (slots whose address
// is never taken, the words of arguments passed by value).
Code mirror_loads(const Code& code, const std::set<int32_t>& unreached);

// A store into a block slot that no later instruction of its block names goes.
Code drop_dead_stores(const Code& code, const std::set<int32_t>& block_slots);

// Both, in that order.
Code peephole(const Code& code, const std::set<int32_t>& block_slots, const std::set<int32_t>& unreached);

// The peepholes after register allocation, on registers' liveness, each
// until nothing changes:
// - a MOV or LEA into a register no later instruction reads goes;
// - after `mov A, X` (A and X word registers, neither SP) the later reads of
//   A up to a label, a jump or a write of A or X read X instead, as an
//   operand or as the base of memory when X can be one (BX, SI, DI);
// - `mov A, X` followed by an instruction that reads A as its source (or as
//   its only operand, for PUSH, CMP, TEST and CALL), after which A is dead,
//   becomes that instruction on X where the 8086 has that form; one that
//   reads only A's low byte (AL, BL, CL, DL), as its source or as CMP's or
//   TEST's first operand, takes X's low byte: its first byte in memory, or
//   the low byte of AX, BX, CX or DX;
// - `mov A, X; op A, Y; mov X, A` with A dead after it becomes `op X, Y`;
// - `mov A, X; mov X, A` loses its second move;
// - `mov A, S; mov X, A` followed by reads of A up to where A is written or
//   dead (a label, a jump or a call ends the run) becomes `mov X, S`, the
//   reads on X, where each has that form: a value loaded only to be copied
//   into the register that keeps it goes there at once.
// - `mov R, N` (or `xor R, R` where the flags it sets are dead) goes where R
//   holds N already, and becomes `mov R, Q` where another register Q does,
//   for propagate_copies to take further; what a register holds is known
//   from the last label on, a CALL keeping SI and DI.
// tidy runs them in rounds, each reuse_constants, load_into_copy,
// propagate_copies, fold_moves and drop_dead_moves, until nothing changes.
Code drop_dead_moves(const Code& code);
Code reuse_constants(const Code& code);
Code load_into_copy(const Code& code);
Code propagate_copies(const Code& code);
Code fold_moves(const Code& code);
Code tidy(const Code& code);

// Whether no instruction reads the flags that instruction i leaves before
// they are set again (or the routine returns), along the code as it falls.
bool flags_dead_after(const Code& code, size_t i);

// Shorter forms, after allocation:
// - `cmp R, 0` becomes `test R, R` (the same flags), for a byte register
//   too; a `test R, R` or `cmp R, 0` right after AND, OR or XOR of R goes,
//   since they set the flags as it would; `mov R, X; test R, R` with R dead
//   after becomes `cmp X, 0` (`test X, X` for a register) where shorter;
// - `add X, 1` and `add X, 65535` become `inc X` and `dec X` when no
//   instruction reads the carry they would have set;
// - `mov R, 0` becomes `xor R, R` when the flags it sets are dead;
// - `add R, N; <memory at R>`, with R dead after the access, puts N into
//   the displacement;
// - `add sp, 2` and `add sp, 4` become one or two POPs into a register that
//   holds nothing live.
Code shorten(const Code& code);

// A constant that several instructions of a straight run take as their
// source (`mov word [bp-4], 0; mov word [bp-6], 0`) is loaded once into a
// free scratch register (AX, BX, CX or DX, dead there and not named up to the
// last of them) that they then take instead, where that is shorter.
Code share_constants(const Code& code);

// `mov R, ax` where AX is dead after it, and `mov ax, R` where R is, become
// `xchg ax, R`: one byte where the move takes two, the flags alike left as
// they are (R a word register, not SP or BP). It comes after the passes
// that follow values from register to register, for which an XCHG writes
// both of its registers.
Code exchange_with_accumulator(const Code& code);

// The arguments of a call are released together with those of the next
// call in the same straight run (`add sp, N` after each becomes one after
// the last), or by the epilogue's `mov sp, bp`; between them only pushes,
// pops, calls and instructions that leave SP alone.
Code merge_stack_releases(const Code& code);

// The epilogue's `mov sp, bp` goes where SP is at BP already on every path
// that reaches it (no frame below BP, every push taken back). What SP is
// below BP is followed from the prologue's `mov bp, sp` along the jumps;
// where paths meet with SP at different places, or SP or BP is set in
// another way, the code stays as it is.
Code drop_idle_stack_restores(const Code& code);

// Jumps: a jump to a jump goes to the second one's target, `jcc L1; jmp L2;
// L1:` becomes one jump on the opposite condition, a jump to the next
// instruction goes, and so does what follows an unconditional jump up to
// the next label.
Code simplify_jumps(const Code& code);

}  // namespace ir86
