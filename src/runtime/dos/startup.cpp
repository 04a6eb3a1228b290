// The start of RASTIMER.COM once the entry has prepared the machine: the
// arguments from the command tail in the program segment prefix, the
// program, and the exit with its status. Nothing else of DOS's state is
// touched: no interrupt vector is hooked.
#include <stdint.h>

#include "command_tail.h"
#include "driver/rastimer_main.h"
#include "psp.h"

namespace {

// int 21h AH=4Ch: end the program with the exit status in AL.
constexpr uint32_t DOS_EXIT = 0x4C00;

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

extern "C" [[noreturn]] void dos_main() {
  argument_vector[0] = program_name;
  uint8_t count =
      split_command_tail(psp_tail(), psp_tail_length(), argument_text, argument_vector + 1);
  argument_vector[count + 1] = nullptr;
  dos_exit(static_cast<uint8_t>(rastimer_main(count + 1, argument_vector)));
}
