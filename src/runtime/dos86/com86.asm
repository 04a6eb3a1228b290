; The top file of the 8086 build of the program: one .COM image assembled by
; NASM from this file, the startup, the platform's body and the translated
; program, in that order:
;
;   nasm -f bin -i SRC/ -DPROGRAM='"path/of/the/translated/program.asm"' \
;        -o RASTIMER.COM SRC/runtime/dos86/com86.asm
;
; where SRC is the repository's src/ folder. The translated program must hold
; the portable C++ of the program, command_tail.cpp included (the startup
; calls its split_command_tail), and none of the C++ bodies of the platform
; (hw/dos, runtime/dos/startup.cpp, entry.cpp and sink_dos.cpp) nor
; driver/break_exit.cpp: those are here. Besides rastimer_main and
; split_command_tail the startup's int 23h handler uses the program's
; crtc_guard, flush_keys and console_flush. Its headers see src/hw/dos86 on the include path, whose
; pc_hw_inline.h and edge_samples_inline.h are empty: every hardware
; operation and the edge waits are calls into the assembly.
;
; The conventions shared by the translated code and the hand-written code:
;
; - Tiny model: one segment, CS = DS = ES = SS; near 16-bit pointers; the .COM
;   image starts at offset 0x100. The whole image is assembled by NASM
;   (`nasm -f bin`, `cpu 8086` in every file) from one top file that sets
;   `org 0x100` and includes, in this order, the startup, the platform body
;   and the translated program. Sections: `.text` (code, startup first),
;   `.data` (initialised data and constants), `.bss` (zeroed storage,
;   `nobits`; the startup zeroes it and puts the stack at the top of the
;   64 KiB segment; it refuses to run, with a message on standard error and
;   status 4, if DOS gave less memory than the image, BSS and a stack of at
;   least 4 KiB need).
; - Symbols: the IR's own names (C++ mangled names as clang's msp430 target
;   makes them, e.g. `_Z7port_int` for `port_in(uint16_t)`: see below); the
;   translator prefixes nothing.
;   Local labels of a function are NASM local labels (`.name`). Names with
;   characters NASM does not take are rewritten by one documented rule.
; - Calls: arguments pushed right to left; each argument takes its size
;   rounded up to whole 16-bit words (i1 and i8 in the low byte of a word,
;   zero- or sign-extended to 16 bits as the IR's zeroext/signext says, else
;   the high byte undefined); a multi-word value lies little-endian in memory
;   (low word at the lower address), so after the CALL the first argument is
;   at [SP+2]. The caller removes the arguments. Results: i1, i8, i16 and
;   pointers in AX (i1 and i8 zero- or sign-extended to AX as the IR's
;   attribute says, else AH undefined); i32 in DX:AX (DX high); i64 in
;   BX:CX:DX:AX (AX lowest word, BX highest); larger results through the IR's
;   sret pointer. The callee preserves BP, SI, DI, SP, DS, ES, SS and a clear
;   direction flag; AX, BX, CX, DX and the other flags are scratch. Variadic
;   functions: the same, every variadic argument as its promoted type in
;   whole words; `va_list` is a near pointer to the next argument.
; - Every instruction is an 8086 instruction: no 66h/67h prefixes, no 0Fh
;   opcodes, none of 60h-6Fh, C0h, C1h, C8h, C9h, no shifts by an immediate
;   other than 1 (shift by CL), no PUSH immediate, no IMUL with immediate.
;   `cpu 8086` in every file makes NASM refuse any other instruction.
;
; The names as clang 14 makes them: its freestanding <stdint.h> for msp430
; makes uint16_t `unsigned short`, mangled `t` (port_in is `_Z7port_int`),
; and uint8_t `unsigned char`, `h`.
;
; The platform's results are always whole words: a bool is 0 or 1 in AX, a
; byte has AH = 0, whatever the IR's attribute asks.

bits 16
cpu 8086
org 0x100

; The sections in their order in the image; the bin format lays .bss out
; after the last byte of the file.
section .text
section .data
section .bss

%include "runtime/dos86/startup.asm"
%include "hw/dos86/pc_hw.asm"
%include "hw/dos86/edge_samples.asm"
%include "runtime/dos86/sink.asm"

%ifndef PROGRAM
  %error "PROGRAM must name the translated program: -DPROGRAM='\"file.asm\"'"
%endif
%include PROGRAM

; The end of everything the startup zeroes; the stack lies above it.
section .bss
bss_end:

; Where each symbol lies, for the checks of the image's layout.
%ifdef MAP_FILE
[map symbols MAP_FILE]
%endif
