// The back end's passes at their own level: machine code in, machine code
// out, a table of cases for each.
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "frame.h"
#include "machine_code.h"
#include "peephole.h"
#include "regalloc.h"
#include "tails.h"

namespace {

using ir86::Code;
using ir86_test::code;
using ir86_test::text;

struct Case {
  const char* name;
  const char* in;
  const char* out;
};

void run_table(const std::function<Code(const Code&)>& pass, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(text(pass(code(c.in))), text(code(c.out))) << c.name;
  }
}

const std::set<int32_t> BLOCK_SLOTS = {-2, -4};
// The words no pointer reaches: the block slots and an argument's word.
const std::set<int32_t> UNREACHED = {-2, -4, 8};

}  // namespace

TEST(mirror_loads, reads_a_register_that_holds_the_memory_until_either_changes) {
  run_table([](const Code& c) { return ir86::mirror_loads(c, UNREACHED); },
            {
                {"load after a store", "mov word [bp-2], ax; mov bx, word [bp-2]",
                 "mov word [bp-2], ax; mov bx, ax"},
                {"load into the register that holds it", "mov ax, word [bp-6]; mov ax, word [bp-6]",
                 "mov ax, word [bp-6]"},
                {"a label ends what is known", "mov word [bp-2], ax; .b:; mov bx, word [bp-2]",
                 "mov word [bp-2], ax; .b:; mov bx, word [bp-2]"},
                {"the register written", "mov word [bp-2], ax; add ax, 1; mov bx, word [bp-2]",
                 "mov word [bp-2], ax; add ax, 1; mov bx, word [bp-2]"},
                {"a word that shares a byte", "mov word [bp-6], ax; mov word [bp-5], cx; mov bx, word [bp-6]",
                 "mov word [bp-6], ax; mov word [bp-5], cx; mov bx, word [bp-6]"},
                {"a write through a pointer spares block slots only",
                 "mov word [bp-2], ax; mov word [g+0], cx; mov word [bx+0], dx; mov si, word [bp-2]; "
                 "mov di, word [g+0]",
                 "mov word [bp-2], ax; mov word [g+0], cx; mov word [bx+0], dx; mov si, word [bp-2]; "
                 "mov di, word [g+0]"},
                {"an argument's word is no pointer's either: a pointer argument stays in BX",
                 "mov bx, word [bp+8]; mov word [bx+0], 0; mov bx, word [bp+8]; mov word [bx+2], 0",
                 "mov bx, word [bp+8]; mov word [bx+0], 0; mov word [bx+2], 0"},
                {"mul writes DX", "mov word [bp-2], dx; mul cx; mov bx, word [bp-2]",
                 "mov word [bp-2], dx; mul cx; mov bx, word [bp-2]"},
                {"a call ends what is known", "mov word [bp-2], ax; call f; mov bx, word [bp-2]",
                 "mov word [bp-2], ax; call f; mov bx, word [bp-2]"},
            });
}

TEST(drop_dead_stores, drops_a_store_into_a_block_slot_that_its_block_never_reads) {
  run_table([](const Code& c) { return ir86::drop_dead_stores(c, BLOCK_SLOTS); },
            {
                {"never read", "mov word [bp-2], ax; ret", "ret"},
                {"read as a byte", "mov word [bp-2], ax; mov al, byte [bp-2]; ret",
                 "mov word [bp-2], ax; mov al, byte [bp-2]; ret"},
                {"read after an internal label", "mov word [bp-2], ax; .@1:; push word [bp-2]",
                 "mov word [bp-2], ax; .@1:; push word [bp-2]"},
                {"a block label ends the block", "mov word [bp-2], ax; .next:; push word [bp-2]",
                 ".next:; push word [bp-2]"},
                {"not a block slot", "mov word [bp-6], ax; ret", "mov word [bp-6], ax; ret"},
            });
}

TEST(drop_dead_moves, drops_a_move_into_a_register_nothing_reads) {
  run_table(ir86::drop_dead_moves,
            {
                {"overwritten", "mov bx, 5; mov bx, 6; push bx", "mov bx, 6; push bx"},
                {"a call's arguments are on the stack", "mov cx, 1; call f; ret", "call f; ret"},
                {"a helper's are in registers", "mov cx, 1; call ir86_shl32 <ax dx cx bx>; ret",
                 "mov cx, 1; call ir86_shl32; ret"},
                {"the result RET passes", "mov ax, 1; mov dx, 2; ret <ax>", "mov ax, 1; ret"},
                {"read on one path of a branch", "mov bx, 1; je .a; ret; .a:; push bx",
                 "mov bx, 1; je .a; ret; .a:; push bx"},
                {"a byte's other half is read", "mov ah, 0; mov al, 1; push ax", "mov ah, 0; mov al, 1; push ax"},
                {"XOR and SBB of a register with itself read nothing of it",
                 "mov ax, 5; xor ax, ax; mov bx, 6; sbb bx, bx; push ax; push bx",
                 "xor ax, ax; sbb bx, bx; push ax; push bx"},
                {"SBB of another register reads it", "mov ax, 5; sbb ax, bx; push ax", "mov ax, 5; sbb ax, bx; push ax"},
            });
}

TEST(propagate_copies, reads_the_source_of_a_move_while_both_registers_hold_it) {
  run_table(ir86::propagate_copies,
            {
                {"as a source", "mov bx, ax; add cx, bx", "mov bx, ax; add cx, ax"},
                {"as the base of memory", "mov bx, si; mov ax, word [bx+2]", "mov bx, si; mov ax, word [si+2]"},
                {"AX is no base", "mov bx, ax; mov cx, word [bx+2]", "mov bx, ax; mov cx, word [bx+2]"},
                {"until the source changes", "mov bx, ax; mov ax, 1; add cx, bx", "mov bx, ax; mov ax, 1; add cx, bx"},
                {"a move back goes", "mov bx, ax; mov ax, bx; push ax", "mov bx, ax; push ax"},
                {"not past a label", "mov bx, ax; .a:; add cx, bx", "mov bx, ax; .a:; add cx, bx"},
                {"not into an implicit read", "mov dx, cx; div dx", "mov dx, cx; div dx"},
            });
}

TEST(load_into_copy, loads_into_the_register_a_value_is_copied_to) {
  run_table(ir86::load_into_copy,
            {
                {"reads up to a call", "mov ax, word [bp+6]; mov si, ax; push ax; call g; push si; ret",
                 "mov si, word [bp+6]; push si; call g; push si; ret"},
                {"up to a write of A", "mov ax, 5; mov si, ax; add dx, ax; mov ax, cx; push si; push ax; ret",
                 "mov si, 5; add dx, si; mov ax, cx; push si; push ax; ret"},
                {"as the base of memory", "mov si, word [bp-2]; mov bx, si; mov cx, word [si+2]; ret",
                 "mov bx, word [bp-2]; mov cx, word [bx+2]; ret"},
                {"A read past the label", "mov ax, 5; mov si, ax; .a:; push ax; ret",
                 "mov ax, 5; mov si, ax; .a:; push ax; ret"},
                {"a byte of A", "mov ax, 5; mov si, ax; mov byte [bp-2], al; ret",
                 "mov ax, 5; mov si, ax; mov byte [bp-2], al; ret"},
                {"A read as it is written", "mov ax, 5; mov si, ax; add ax, 1; push ax; push si; ret",
                 "mov ax, 5; mov si, ax; add ax, 1; push ax; push si; ret"},
                {"A read where X has changed", "mov ax, 5; mov si, ax; mov si, 7; push ax; push si; ret",
                 "mov ax, 5; mov si, ax; mov si, 7; push ax; push si; ret"},
                {"MUL reads AX", "mov ax, 5; mov si, ax; mul cx; push ax; ret",
                 "mov ax, 5; mov si, ax; mul cx; push ax; ret"},
            });
}

TEST(reuse_constants, takes_a_constant_from_the_register_that_holds_it) {
  run_table(ir86::reuse_constants,
            {
                {"another register holds it", "xor dx, dx; xor cx, cx; push cx; push dx; ret",
                 "xor dx, dx; mov cx, dx; push cx; push dx; ret"},
                {"the same register holds it", "mov si, 5; push si; mov si, 5; push si; ret",
                 "mov si, 5; push si; push si; ret"},
                {"minus one is 65535", "mov ax, 65535; mov bx, -1; push bx; ret", "mov ax, 65535; mov bx, ax; push bx; ret"},
                {"SI kept over a call", "mov si, 0; call f; mov si, 0; push si; ret", "mov si, 0; call f; push si; ret"},
                {"AX not kept over a call", "mov ax, 0; call f; mov ax, 0; push ax; ret",
                 "mov ax, 0; call f; mov ax, 0; push ax; ret"},
                {"nothing known after a label", "mov ax, 0; .a:; mov ax, 0; push ax; ret",
                 "mov ax, 0; .a:; mov ax, 0; push ax; ret"},
                {"a write of a byte", "mov ax, 0; mov al, 3; mov ax, 0; push ax; ret",
                 "mov ax, 0; mov al, 3; mov ax, 0; push ax; ret"},
                {"XOR's flags read", "xor ax, ax; xor bx, bx; je .a; .a:; ret",
                 "xor ax, ax; xor bx, bx; je .a; .a:; ret"},
                {"a constant stored from the register that holds it",
                 "xor ax, ax; mov word [bx+0], 0; mov word [bx+2], 0; ret",
                 "xor ax, ax; mov word [bx+0], ax; mov word [bx+2], ax; ret"},
                {"a byte from the low half", "mov cx, 7; mov byte [bx+1], 7; cmp byte [bp-3], 7; ret",
                 "mov cx, 7; mov byte [bx+1], cl; cmp byte [bp-3], cl; ret"},
                {"an operand of another value stays", "mov cx, 7; mov word [bx+0], 8; ret",
                 "mov cx, 7; mov word [bx+0], 8; ret"},
                {"SI has no byte half", "mov si, 7; mov byte [bx+1], 7; ret", "mov si, 7; mov byte [bx+1], 7; ret"},
                {"an ALU operand too", "mov cx, 7; add ax, 7; ret", "mov cx, 7; add ax, cx; ret"},
                {"not where the register is no shorter", "mov cx, 7; cmp al, 7; ret", "mov cx, 7; cmp al, 7; ret"},
            });
}

TEST(fold_moves, puts_a_loaded_operand_into_the_instruction_that_reads_it) {
  run_table(ir86::fold_moves,
            {
                {"push memory", "mov ax, word [bp-2]; push ax; ret", "push word [bp-2]; ret"},
                {"no push of an immediate", "mov ax, 5; push ax; ret", "mov ax, 5; push ax; ret"},
                {"an immediate source", "mov ax, 5; add bx, ax; push bx", "add bx, 5; push bx"},
                {"no memory to memory", "mov ax, word [bp-2]; mov word [bp-4], ax; ret",
                 "mov ax, word [bp-2]; mov word [bp-4], ax; ret"},
                {"still read later", "mov ax, word [bp-2]; push ax; push ax",
                 "mov ax, word [bp-2]; push ax; push ax"},
                {"an address into the displacement", "mov bx, g+4; mov ax, word [bx+2]; push ax",
                 "mov ax, word [g+6]; push ax"},
                {"in place", "mov ax, si; add ax, 2; mov si, ax; push si", "add si, 2; push si"},
                {"not in place while A is read after", "mov ax, si; add ax, 2; mov si, ax; push ax",
                 "mov ax, si; add ax, 2; mov si, ax; push ax"},
                {"a move back", "mov ax, word [bp-2]; mov word [bp-2], ax; push ax",
                 "mov ax, word [bp-2]; push ax"},
                {"a low byte read from memory", "mov ax, word [bp-2]; cmp al, 5; je .a; .a:",
                 "cmp byte [bp-2], 5; je .a; .a:"},
                {"a low byte read from a register", "mov ax, cx; mov byte [bx+0], al; ret",
                 "mov byte [bx+0], cl; ret"},
                {"no low byte of SI", "mov ax, si; cmp al, 5; je .a; .a:", "mov ax, si; cmp al, 5; je .a; .a:"},
                {"not while AH is read after", "mov ax, word [bp-2]; cmp al, 5; push ax",
                 "mov ax, word [bp-2]; cmp al, 5; push ax"},
                {"not through the register loaded", "mov bx, word [bx+2]; cmp bl, 5; je .a; .a:",
                 "mov bx, word [bx+2]; cmp bl, 5; je .a; .a:"},
            });
}

TEST(shorten, takes_the_shorter_form_where_the_flags_allow) {
  run_table(ir86::shorten,
            {
                {"compare with zero", "cmp ax, 0; je .a; .a:", "test ax, ax; je .a; .a:"},
                {"a byte compared with zero", "cmp bl, 0; je .a; .a:", "test bl, bl; je .a; .a:"},
                {"a test after OR of the register", "or ax, word [bp-4]; test ax, ax; jne .a; .a:",
                 "or ax, word [bp-4]; jne .a; .a:"},
                {"not after OR of another register", "or ax, word [bp-4]; test bx, bx; jne .a; .a:",
                 "or ax, word [bp-4]; test bx, bx; jne .a; .a:"},
                {"not after ADD, whose carry is its own", "add ax, 2; test ax, ax; jne .a; .a:",
                 "add ax, 2; test ax, ax; jne .a; .a:"},
                {"memory compared with zero itself", "mov ax, word [bp-2]; test ax, ax; je .a; .a:",
                 "cmp word [bp-2], 0; je .a; .a:"},
                {"a register tested itself", "mov ax, si; cmp ax, 0; je .a; .a:", "test si, si; je .a; .a:"},
                {"not while the copy is read", "mov ax, si; test ax, ax; je .a; .a:; push ax",
                 "mov ax, si; test ax, ax; je .a; .a:; push ax"},
                {"increment", "add si, 1; ret", "inc si; ret"},
                {"decrement", "add word [bx+0], 65535; ret", "dec word [bx+0]; ret"},
                {"not when the carry is read", "add ax, 1; adc dx, 0; ret", "add ax, 1; adc dx, 0; ret"},
                {"clear", "mov si, 0; ret", "xor si, si; ret"},
                {"not before a jump on the flags", "cmp ax, 1; mov si, 0; je .a; .a:",
                 "cmp ax, 1; mov si, 0; je .a; .a:"},
                {"a constant into the displacement", "add bx, 4; mov ax, word [bx+2]; mov cx, word [bx+4]; ret <ax>",
                 "mov ax, word [bx+6]; mov cx, word [bx+8]; ret"},
                {"not while the register is read after", "add bx, 4; mov ax, word [bx+0]; push bx",
                 "add bx, 4; mov ax, word [bx+0]; push bx"},
                {"arguments removed by POPs", "call f; add sp, 4; ret <ax>", "call f; pop cx; pop cx; ret"},
                {"not into a live register", "mov cx, 1; call f; add sp, 2; push cx; ret",
                 "mov cx, 1; call f; pop bx; push cx; ret"},
            });
}

TEST(share_constants, loads_a_constant_several_instructions_take_once_into_a_free_register) {
  run_table(ir86::share_constants,
            {
                {"stores of one word", "push bp; mov word [bp-2], 7; mov word [bp-4], 7; mov word [bp-6], 7; ret",
                 "push bp; mov ax, 7; mov word [bp-2], ax; mov word [bp-4], ax; mov word [bp-6], ax; ret"},
                {"past the registers that are live or named",
                 "mov ax, 1; mov cx, 2; mov word [bp-2], 5; push ax; mov word [bp-4], 5; push bx; push cx; ret",
                 "mov ax, 1; mov cx, 2; mov dx, 5; mov word [bp-2], dx; push ax; mov word [bp-4], dx; push bx; push cx; "
                 "ret"},
                {"bytes take a byte register", "push bp; mov byte [bp-2], 1; mov byte [bp-3], 1; mov byte [bp-5], 1; ret",
                 "push bp; mov al, 1; mov byte [bp-2], al; mov byte [bp-3], al; mov byte [bp-5], al; ret"},
                {"a word's low byte serves a byte", "push bp; mov word [bp-2], 258; mov byte [bp-3], 2; mov word [bp-6], 258; ret",
                 "push bp; mov ax, 258; mov word [bp-2], ax; mov byte [bp-3], al; mov word [bp-6], ax; ret"},
                {"not where it is longer", "push bp; mov word [bp-2], 7; mov word [bp-4], 8; ret",
                 "push bp; mov word [bp-2], 7; mov word [bp-4], 8; ret"},
                {"not over a call, which changes the register",
                 "push bp; mov word [bp-2], 7; call f; mov word [bp-4], 7; ret",
                 "push bp; mov word [bp-2], 7; call f; mov word [bp-4], 7; ret"},
                {"not when every register is live", "mov ax, 1; mov bx, 1; mov cx, 1; mov dx, 1; mov word [bp-2], 9; "
                 "mov word [bp-4], 9; ret <ax bx cx dx>",
                 "mov ax, 1; mov bx, 1; mov cx, 1; mov dx, 1; mov word [bp-2], 9; mov word [bp-4], 9; ret <ax bx cx dx>"},
            });
}

TEST(exchange_with_accumulator, moves_through_ax_by_xchg_where_the_source_is_dead_after) {
  run_table(ir86::exchange_with_accumulator,
            {
                {"out of AX, AX dead after", "mov bx, ax; mov ax, 1; push bx; ret <ax>",
                 "xchg ax, bx; mov ax, 1; push bx; ret <ax>"},
                {"into AX, the source dead after", "mov ax, si; ret <ax>", "xchg ax, si; ret <ax>"},
                {"not while AX is read after", "mov bx, ax; push bx; ret <ax>", "mov bx, ax; push bx; ret <ax>"},
                {"not while the source is read after", "mov ax, dx; push dx; ret <ax>",
                 "mov ax, dx; push dx; ret <ax>"},
                {"not when AX is read at a jump's target", "mov cx, ax; je .a; ret; .a:; push ax; ret",
                 "mov cx, ax; je .a; ret; .a:; push ax; ret"},
                {"not between other registers", "mov bx, cx; ret <bx>", "mov bx, cx; ret <bx>"},
                {"not the stack pointer", "mov ax, sp; ret <ax>", "mov ax, sp; ret <ax>"},
            });
}

TEST(merge_stack_releases, releases_arguments_once_for_the_calls_of_a_straight_run) {
  run_table(ir86::merge_stack_releases,
            {
                {"two calls", "push ax; call f; add sp, 2; push bx; push cx; call g; add sp, 4; ret",
                 "push ax; call f; push bx; push cx; call g; add sp, 6; ret"},
                {"the epilogue releases them", "push ax; call f; add sp, 2; mov sp, bp; pop bp; ret",
                 "push ax; call f; mov sp, bp; pop bp; ret"},
                {"not over a label", "call f; add sp, 2; .a:; call g; add sp, 2; ret",
                 "call f; add sp, 2; .a:; call g; add sp, 2; ret"},
                {"not over a jump", "call f; add sp, 2; je .a; call g; add sp, 2; .a:; ret",
                 "call f; add sp, 2; je .a; call g; add sp, 2; .a:; ret"},
                {"not over another use of SP", "call f; add sp, 2; mov ax, sp; call g; add sp, 2; ret",
                 "call f; add sp, 2; mov ax, sp; call g; add sp, 2; ret"},
            });
}

TEST(drop_idle_stack_restores, drops_the_epilogues_restore_where_sp_is_at_bp_on_every_path) {
  run_table(ir86::drop_idle_stack_restores,
            {
                {"no frame, pushes taken back", "push bp; mov bp, sp; push ax; call f; pop cx; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; push ax; call f; pop cx; pop bp; ret"},
                {"released by add", "push bp; mov bp, sp; push ax; push ax; call f; add sp, 4; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; push ax; push ax; call f; add sp, 4; pop bp; ret"},
                {"over a loop", "push bp; mov bp, sp; .a:; push ax; call f; pop cx; jne .a; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; .a:; push ax; call f; pop cx; jne .a; pop bp; ret"},
                {"a frame below BP", "push bp; mov bp, sp; sub sp, 2; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; sub sp, 2; mov sp, bp; pop bp; ret"},
                {"an argument left on the stack", "push bp; mov bp, sp; push ax; call f; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; push ax; call f; mov sp, bp; pop bp; ret"},
                {"arguments the routine removes", "push bp; mov bp, sp; push ax; push bx; call f <4>; mov sp, bp; pop bp; ret 2",
                 "push bp; mov bp, sp; push ax; push bx; call f <4>; pop bp; ret 2"},
                {"the routine removes fewer than pushed", "push bp; mov bp, sp; push ax; push bx; call f <2>; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; push ax; push bx; call f <2>; mov sp, bp; pop bp; ret"},
                {"paths that meet with SP apart",
                 "push bp; mov bp, sp; je .a; push ax; .a:; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; je .a; push ax; .a:; mov sp, bp; pop bp; ret"},
                {"one return restores, one need not",
                 "push bp; mov bp, sp; je .a; mov sp, bp; pop bp; ret; .a:; push ax; call f; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; je .a; pop bp; ret; .a:; push ax; call f; mov sp, bp; pop bp; ret"},
                {"SP set another way", "push bp; mov bp, sp; mov sp, ax; mov sp, bp; pop bp; ret",
                 "push bp; mov bp, sp; mov sp, ax; mov sp, bp; pop bp; ret"},
            });
}

// The routines of a module, written one after another, separated by "|".
std::string shared_tails(const std::string& module) {
  std::vector<Code> routines;
  for (size_t start = 0;;) {
    const size_t bar = module.find('|', start);
    routines.push_back(code(module.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  ir86::share_return_tails(routines);
  std::string out;
  for (const Code& r : routines) out += (out.empty() ? "" : " | ") + text(r);
  return out;
}

TEST(share_return_tails, jumps_to_an_earlier_routines_return_where_it_ends_the_same_way) {
  const Case cases[] = {
      {"the common end", "f:; call g; mov sp, bp; pop bp; pop si; ret | h:; mov ax, 1; mov sp, bp; pop bp; pop si; ret",
       "f:; call g; ..@tail1:; mov sp, bp; pop bp; pop si; ret | h:; mov ax, 1; jmp ..@tail1"},
      {"4 bytes stay", "f:; mov ax, 2; mov sp, bp; pop bp; ret | h:; mov ax, 1; mov sp, bp; pop bp; ret",
       "f:; mov ax, 2; mov sp, bp; pop bp; ret | h:; mov ax, 1; mov sp, bp; pop bp; ret"},
      {"another RET", "f:; mov sp, bp; pop bp; pop si; ret 2 | h:; mov sp, bp; pop bp; pop si; ret",
       "f:; mov sp, bp; pop bp; pop si; ret 2 | h:; mov sp, bp; pop bp; pop si; ret"},
      {"not over a label",
       "f:; mov bx, 1; .a:; pop bp; pop di; pop si; ret 4 | h:; mov bx, 1; .a:; pop bp; pop di; pop si; ret 4",
       "f:; mov bx, 1; .a:; ..@tail1:; pop bp; pop di; pop si; ret 4 | h:; mov bx, 1; .a:; jmp ..@tail1"},
      {"not over a jump", "f:; je .a; pop bp; ret | h:; je .a; pop bp; ret",
       "f:; je .a; pop bp; ret | h:; je .a; pop bp; ret"},
      {"one label for all that share it",
       "f:; mov sp, bp; pop bp; pop si; ret | g:; mov sp, bp; pop bp; pop si; ret | h:; mov sp, bp; pop bp; pop si; ret",
       "f:; ..@tail1:; mov sp, bp; pop bp; pop si; ret | g:; jmp ..@tail1 | h:; jmp ..@tail1"},
  };
  for (const Case& c : cases) EXPECT_EQ(shared_tails(c.in), c.out) << c.name;
}

TEST(drop_unused_frame, drops_the_frame_of_a_routine_that_names_nothing_off_bp) {
  run_table(ir86::drop_unused_frame,
            {
                {"nothing off BP", "f:; push bp; mov bp, sp; call g; pop bp; ret", "f:; call g; ret"},
                {"SI saved around it", "f:; push si; push bp; mov bp, sp; mov si, ax; call g; pop bp; pop si; ret 2",
                 "f:; push si; mov si, ax; call g; pop si; ret 2"},
                {"an argument read", "f:; push bp; mov bp, sp; mov ax, word [bp+4]; pop bp; ret",
                 "f:; push bp; mov bp, sp; mov ax, word [bp+4]; pop bp; ret"},
                {"SP restored from BP", "f:; push bp; mov bp, sp; push ax; call g; mov sp, bp; pop bp; ret",
                 "f:; push bp; mov bp, sp; push ax; call g; mov sp, bp; pop bp; ret"},
                {"a POP BP not right before the RET", "f:; push bp; mov bp, sp; pop bp; mov ax, 1; ret",
                 "f:; push bp; mov bp, sp; pop bp; mov ax, 1; ret"},
            });
}

TEST(lay_out_frame, makes_a_frame_of_one_or_two_words_by_pushes) {
  const std::vector<ir86::FrameObject> one_word = {{-2, 2, false}};
  const std::vector<ir86::FrameObject> two_words = {{-2, 2, false}, {-4, 2, false}};
  const std::vector<ir86::FrameObject> three_words = {{-2, 2, false}, {-4, 2, false}, {-6, 2, false}};
  EXPECT_EQ(text(ir86::lay_out_frame(code("push bp; mov bp, sp; sub sp, 2; mov word [bp-2], ax"), one_word)),
            "push bp; mov bp, sp; push ax; mov word [bp-2], ax");
  EXPECT_EQ(text(ir86::lay_out_frame(
                code("push bp; mov bp, sp; sub sp, 4; mov word [bp-2], ax; mov word [bp-4], ax"), two_words)),
            "push bp; mov bp, sp; push ax; push ax; mov word [bp-2], ax; mov word [bp-4], ax");
  EXPECT_EQ(text(ir86::lay_out_frame(code("push bp; mov bp, sp; sub sp, 6; mov word [bp-2], ax; mov word [bp-4], ax; "
                                          "mov word [bp-6], ax"),
                                     three_words)),
            "push bp; mov bp, sp; sub sp, 6; mov word [bp-2], ax; mov word [bp-4], ax; mov word [bp-6], ax");
}

TEST(simplify_jumps, takes_away_jumps_that_lead_nowhere_new) {
  run_table(ir86::simplify_jumps,
            {
                {"a condition over a jump", "je .a; jmp .b; .a:; ret; .b:; push ax",
                 "jne .b; ret; .b:; push ax"},
                {"a jump to a jump", "je .a; ret; .a:; jmp .b; .b:; push ax", "je .b; ret; .b:; push ax"},
                {"a jump to the next line", "jmp .a; .a:; ret", ".a:; ret"},
                {"nothing after a jump is reached", "jmp .a; push ax; .a:; ret", ".a:; ret"},
                {"a label nothing names", "f:; push ax; .x:; ret", "f:; push ax; ret"},
            });
}

namespace {

struct Allocation {
  const char* name;
  const char* in;
  std::set<int32_t> slots;
  std::set<int32_t> block_local;
  const char* out;
  ir86::AllocationWay way = {};
};

}  // namespace

TEST(allocate_registers, gives_each_slot_a_register_no_live_value_holds) {
  const Allocation cases[] = {
      {"a value used at once stays in AX",
       "mov ax, word [bp+4]; mov word [bp-2], ax; mov ax, word [bp-2]; add ax, 1; ret <ax>", {-2}, {},
       "mov ax, word [bp+4]; add ax, 1; ret"},
      {"a value live while AX changes takes SI, saved for the caller; the arguments move up",
       "mov word [bp-2], ax; mov ax, word [bp+4]; add ax, word [bp-2]; ret <ax>", {-2}, {},
       "push si; mov si, ax; mov ax, word [bp+6]; add ax, si; pop si; ret"},
      {"a copy shares its register while both are live", "mov word [bp-2], ax; push ax; add ax, word [bp-2]; ret <ax>",
       {-2}, {}, "push ax; add ax, ax; ret"},
      {"BX, CX and DX first if so asked", "mov word [bp-2], ax; mov ax, word [bp+4]; add ax, word [bp-2]; ret <ax>",
       {-2}, {}, "mov bx, ax; mov ax, word [bp+4]; add ax, bx; ret", ir86::AllocationWay{false, true, false, {}}},
      {"MUL writes DX", "mov word [bp-2], dx; mul bx; add ax, word [bp-2]; ret <ax>", {-2}, {},
       "push si; mov si, dx; mul bx; add ax, si; pop si; ret"},
      {"a register nothing writes meanwhile", "mov word [bp-2], cx; mov ax, 3; mul bx; add ax, word [bp-2]; ret <ax>",
       {-2}, {}, "mov ax, 3; mul bx; add ax, cx; ret"},
      {"a byte has no home in SI or DI across a call",
       "mov byte [bp-2], al; call f; mov al, byte [bp-2]; ret <ax>", {-2}, {},
       "mov byte [bp-2], al; call f; mov al, byte [bp-2]; ret"},
      {"a byte takes the low half of a register", "mov byte [bp-2], al; mov ax, 1; add al, byte [bp-2]; ret <ax>",
       {-2}, {}, "mov bl, al; mov ax, 1; add al, bl; ret"},
      {"live around a loop's back edge",
       "mov word [bp-2], ax; .top:; mov cx, word [bp-2]; mov bx, 5; mov word [bp-2], bx; mov bx, 9; jne .top; "
       "ret",
       {-2}, {}, "mov cx, ax; .top:; mov bx, 5; mov cx, bx; mov bx, 9; jne .top; ret"},
      {"a byte of a word that is not its low byte keeps it in memory",
       "mov word [bp-2], ax; mov al, byte [bp-1]; ret <ax>", {-2}, {},
       "mov word [bp-2], ax; mov al, byte [bp-1]; ret"},
      {"an address taken keeps it in memory", "mov word [bp-2], ax; lea bx, word [bp-2]; push bx; ret", {-2}, {},
       "mov word [bp-2], ax; lea bx, word [bp-2]; push bx; ret"},
      {"a block's slot is its own in each block",
       "mov word [bp-2], ax; mov ax, word [bp-2]; jmp .b; .b:; mov word [bp-2], dx; mov ax, 1; "
       "add ax, word [bp-2]; ret <ax>",
       {-2}, {-2}, "jmp .b; .b:; mov ax, 1; add ax, dx; ret"},
      {"slots left in memory share a new word when one is copied to the other",
       "push bp; mov bp, sp; sub sp, 4; mov byte [bp-2], al; call f; mov al, byte [bp-2]; mov byte [bp-4], al; "
       "call f; mov al, byte [bp-4]; mov sp, bp; pop bp; ret <ax>",
       {-2, -4}, {},
       "push bp; mov bp, sp; sub sp, 6; mov byte [bp-6], al; call f; mov al, byte [bp-6]; mov byte [bp-6], al; "
       "call f; mov al, byte [bp-6]; mov sp, bp; pop bp; ret"},
      {"but not while both hold values",
       "push bp; mov bp, sp; sub sp, 4; mov byte [bp-2], al; mov byte [bp-4], bl; call f; mov al, byte [bp-2]; "
       "add al, byte [bp-4]; mov sp, bp; pop bp; ret <ax>",
       {-2, -4}, {},
       "push bp; mov bp, sp; sub sp, 8; mov byte [bp-6], al; mov byte [bp-8], bl; call f; mov al, byte [bp-6]; "
       "add al, byte [bp-8]; mov sp, bp; pop bp; ret"},
      {"a copy through a register holds what its source holds, so they share while both are live",
       "push bp; mov bp, sp; sub sp, 4; mov byte [bp-2], al; call f; mov al, byte [bp-2]; mov byte [bp-4], al; "
       "call f; mov al, byte [bp-4]; add al, byte [bp-2]; mov sp, bp; pop bp; ret <ax>",
       {-2, -4}, {},
       "push bp; mov bp, sp; sub sp, 6; mov byte [bp-6], al; call f; mov al, byte [bp-6]; mov byte [bp-6], al; "
       "call f; mov al, byte [bp-6]; add al, byte [bp-6]; mov sp, bp; pop bp; ret"},
      {"but a word stored from a register whose low byte alone was loaded is no copy",
       "push bp; mov bp, sp; sub sp, 4; mov byte [bp-2], bl; call f; mov ax, word [bp+4]; mov al, byte [bp-2]; "
       "mov word [bp-4], ax; call f; mov al, byte [bp-4]; add ax, word [bp-4]; add al, byte [bp-2]; mov sp, bp; "
       "pop bp; ret <ax>",
       {-2, -4}, {},
       "push bp; mov bp, sp; sub sp, 8; mov byte [bp-6], bl; call f; mov ax, word [bp+4]; mov al, byte [bp-6]; "
       "mov word [bp-8], ax; call f; mov al, byte [bp-8]; add ax, word [bp-8]; add al, byte [bp-6]; mov sp, bp; "
       "pop bp; ret"},
      // Three words live across a call, which keeps SI and DI alone.
      {"the two that save the most take SI and DI",
       "mov word [bp-2], ax; mov word [bp-4], bx; mov word [bp-6], cx; call f; add ax, word [bp-2]; "
       "add ax, word [bp-2]; add ax, word [bp-4]; add ax, word [bp-4]; add ax, word [bp-6]; ret <ax>",
       {-2, -4, -6}, {},
       "push si; push di; mov si, ax; mov di, bx; mov word [bp-6], cx; call f; add ax, si; add ax, si; add ax, di; "
       "add ax, di; add ax, word [bp-6]; pop di; pop si; ret"},
      {"a variable asked for first chooses first",
       "mov word [bp-2], ax; mov word [bp-4], bx; mov word [bp-6], cx; call f; add ax, word [bp-2]; "
       "add ax, word [bp-2]; add ax, word [bp-4]; add ax, word [bp-4]; add ax, word [bp-6]; ret <ax>",
       {-2, -4, -6}, {},
       "push si; push di; mov di, ax; mov word [bp-4], bx; mov si, cx; call f; add ax, di; add ax, di; "
       "add ax, word [bp-4]; add ax, word [bp-4]; add ax, si; pop di; pop si; ret",
       ir86::AllocationWay{false, false, false, {2}}},
      // One word live throughout takes SI; the one live from the first call
      // to the end meets both of two that follow each other, which can
      // share DI.
      {"per place interfered with, two that share a register come before one that meets both",
       "mov word [bp-2], ax; mov word [bp-4], bx; mov word [bp-6], cx; call f; add ax, word [bp-6]; "
       "add ax, word [bp-6]; add ax, word [bp-6]; mov word [bp-8], dx; call f; add ax, word [bp-8]; "
       "add ax, word [bp-8]; add ax, word [bp-8]; add ax, word [bp-4]; add ax, word [bp-4]; add ax, word [bp-4]; "
       "add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; "
       "ret <ax>",
       {-2, -4, -6, -8}, {},
       "push si; push di; mov si, ax; mov word [bp-4], bx; mov di, cx; call f; add ax, di; add ax, di; add ax, di; "
       "mov di, dx; call f; add ax, di; add ax, di; add ax, di; add ax, word [bp-4]; add ax, word [bp-4]; "
       "add ax, word [bp-4]; add ax, si; add ax, si; add ax, si; add ax, si; add ax, si; pop di; pop si; ret",
       ir86::AllocationWay{false, false, true, {}}},
      {"and by savings alone the one that meets both takes DI",
       "mov word [bp-2], ax; mov word [bp-4], bx; mov word [bp-6], cx; call f; add ax, word [bp-6]; "
       "add ax, word [bp-6]; add ax, word [bp-6]; mov word [bp-8], dx; call f; add ax, word [bp-8]; "
       "add ax, word [bp-8]; add ax, word [bp-8]; add ax, word [bp-4]; add ax, word [bp-4]; add ax, word [bp-4]; "
       "add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; add ax, word [bp-2]; "
       "ret <ax>",
       {-2, -4, -6, -8}, {},
       "push si; push di; mov si, ax; mov di, bx; mov word [bp-6], cx; call f; add ax, word [bp-6]; "
       "add ax, word [bp-6]; add ax, word [bp-6]; mov word [bp-8], dx; call f; add ax, word [bp-8]; "
       "add ax, word [bp-8]; add ax, word [bp-8]; add ax, di; add ax, di; add ax, di; add ax, si; add ax, si; "
       "add ax, si; add ax, si; add ax, si; pop di; pop si; ret"},
  };
  for (const Allocation& c : cases) {
    std::vector<int32_t> spilled;
    EXPECT_EQ(text(ir86::allocate_registers(code(c.in), c.slots, c.block_local, spilled, c.way)), text(code(c.out)))
        << c.name;
  }
}
