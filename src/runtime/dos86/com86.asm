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
; The conventions shared by the translated code and the hand-written code
; (the model, the symbols, the calls and results, the registers every call
; keeps, the 8086 instructions only) are written once, in
; tools/ir86/conventions.md; tests/ir86/programs/conventions.cpp holds them
; on QEMU.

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
