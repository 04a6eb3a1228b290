// The start of RASTIMER.COM.
//
// DOS loads a .COM file at offset 0x100 of one segment and jumps there with
// CS = DS = ES = SS = that segment and SP near its top (0xFFFE when 64 KiB are
// free). Below 0x100 lies the program segment prefix, of which this reads:
//   0x80       the length of the command tail, in bytes (0 to 127)
//   0x81...    the command tail: the text after the program's name, as typed
//              (with any redirection removed), ended by a carriage return
// Nothing of DOS's state is touched besides: no interrupt vector is hooked.
#include <stdint.h>

#include "command_tail.h"
#include "driver/rastimer_main.h"

// The entry, placed first in the file by the linker script. The compiled code
// addresses the stack through ESP, whose high half DOS leaves undefined, and
// assumes a clear direction flag and zeroed static storage. FNINIT leaves the
// x87 rounding to nearest with a 64-bit significand, which is the precision
// the program's arithmetic is written for.
asm(R"(
        .section .text.entry, "ax", @progbits
        .globl  dos_entry
dos_entry:
        cld
        movzwl  %sp, %esp
        andl    $-16, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        fninit
        calll   dos_main
)");

// The PSP: the first 256 bytes of the program's segment, placed at offset 0
// by the linker script.
extern "C" const char program_segment_prefix[0x100];

namespace {

constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL_TEXT = 0x81;

// int 21h AH=4Ch: end the program with the exit status in AL.
constexpr uint16_t DOS_EXIT = 0x4C00;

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
  uint8_t length = static_cast<uint8_t>(program_segment_prefix[PSP_TAIL_LENGTH]);
  argument_vector[0] = program_name;
  uint8_t count = split_command_tail(program_segment_prefix + PSP_TAIL_TEXT, length, argument_text,
                                     argument_vector + 1);
  argument_vector[count + 1] = nullptr;
  dos_exit(static_cast<uint8_t>(rastimer_main(count + 1, argument_vector)));
}
