// The operations through which the program reaches the PC: I/O ports, the
// processor's interrupt flag, the BIOS data area (segment 0x40), any byte of
// the first megabyte (the interrupt vectors and the BIOS's tables), BIOS video
// service 00h (int 10h), keyboard services 01h and 00h (int 16h), and the
// DOS and multiplex services that tell what system the program runs under.
//
// Each platform gives one body. The build chooses it by putting that
// platform's folder on the include path: pc_hw_inline.h there may define
// some of these operations inline (the DOS body does, so that a status poll
// is one IN instruction), and a source file of the platform defines the rest.
#pragma once

#include <stdint.h>

// A fresh read of the device at every call, with no delay of its own.
uint8_t port_in(uint16_t port);
// The write reaches the device at once, in program order.
void port_out(uint16_t port, uint8_t value);

// Mask and unmask maskable interrupts (CLI / STI). Used in pairs, never nested.
void interrupts_off();
void interrupts_on();

// The current content of the BIOS data area at segment 0x40.
uint16_t bda_word(uint16_t offset);
uint8_t bda_byte(uint16_t offset);

// The byte of memory at segment:offset, as the processor reads it in real
// mode (segment x 16 + offset, within the first megabyte).
uint8_t memory_byte(uint16_t segment, uint16_t offset);

// int 10h AH=00h: set the video mode (0 to 0x7F), clear the display, and
// record the mode now current at 0x40:0x49.
void bios_mode_set(uint8_t mode);

// int 16h AH=01h: true when a keystroke is waiting; nothing is taken.
bool key_waiting();
// int 16h AH=00h: remove the next keystroke; low byte its character code,
// high byte its scan code. Called only after key_waiting was true.
uint16_t key_take();

// int 21h AH=30h: the DOS version, major in the low byte, minor in the high
// byte (5.00 is 0x0005).
uint16_t dos_version();
// int 21h AX=3306h: the true DOS version in the same layout; 0 where DOS
// does not know the call (before DOS 5).
uint16_t dos_true_version();
// int 2Fh with AX as given (the multiplex interrupt, DOS 3 and later):
// AX as the handlers left it, unchanged when none answered.
uint16_t multiplex(uint16_t ax);

#include "pc_hw_inline.h"
