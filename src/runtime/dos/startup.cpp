// The start of RAST386.COM once the entry has prepared the machine: int 23h
// hooked (DOS calls it when it finds Ctrl+C or Ctrl+Break at one of its
// checks, and puts the vector back from the PSP when the program ends), the
// arguments from the command tail in the program segment prefix, the
// program, and the exit with its status.
#include <stdint.h>

#include "command_tail.h"
#include "driver/break_exit.h"
#include "driver/rastimer_main.h"
#include "psp.h"

namespace {

// int 21h AH=4Ch: end the program with the exit status in AL.
constexpr uint32_t DOS_EXIT = 0x4C00;
// int 21h AH=25h: interrupt vector AL := DS:DX; here int 23h.
constexpr uint32_t DOS_SET_BREAK_VECTOR = 0x2523;

char program_name[] = "RASTIMER";
char argument_text[COMMAND_TAIL_MAX + 1];
// The program's name, the arguments and a closing null pointer.
char* argument_vector[COMMAND_TAIL_ARGS_MAX + 2];

[[noreturn]] void dos_exit(uint8_t status) {
  uint32_t eax = DOS_EXIT | status;
  asm volatile("int $0x21" : : "a"(eax) : "memory");
  __builtin_unreachable();
}

}  // namespace

// int 23h: called by DOS with our registers and on our stack as at the
// int 21h call that found the break; ESP's high half as we left it, the
// direction flag perhaps not. rastimer_break puts the machine back; its
// status ends the program.
extern "C" void dos_break_entry();
asm(R"(
        .section .text.break_entry, "ax", @progbits
        .code16gcc
        .globl  dos_break_entry
dos_break_entry:
        cld
        movzwl  %sp, %esp
        calll   _Z14rastimer_breakv
        movb    $0x4C, %ah
        int     $0x21
)");

extern "C" [[noreturn]] void dos_main() {
  uint16_t handler = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&dos_break_entry));
  asm volatile("int $0x21" : : "a"(DOS_SET_BREAK_VECTOR), "d"(uint32_t{handler}) : "memory");
  argument_vector[0] = program_name;
  uint8_t count =
      split_command_tail(psp_tail(), psp_tail_length(), argument_text, argument_vector + 1);
  argument_vector[count + 1] = nullptr;
  dos_exit(static_cast<uint8_t>(rastimer_main(count + 1, argument_vector)));
}
