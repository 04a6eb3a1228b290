// The DOS body of the BIOS data area, BIOS service and DOS query operations.
//
// A .COM program runs with CS = DS = ES = SS, all at its PSP. The BIOS data
// area and any other memory are reached through FS, which the compiled code
// never uses, loaded with the segment for the one read and restored after it.
//
// BIOS and DOS services are called with everything saved or declared lost that a
// BIOS might change: old video BIOSes destroy BP (and SI, DI) in their
// scroll and clear code, and a BIOS written for a 386 may leave the high
// halves of the 32-bit registers changed. DS and ES are saved around the call,
// and the direction flag, which the compiled code assumes clear, is cleared
// again after it.
#include <stdint.h>

#include "hw/pc_hw.h"

namespace {

constexpr uint16_t BDA_SEGMENT = 0x40;

}  // namespace

uint16_t bda_word(uint16_t offset) {
  uint16_t value;
  asm volatile(
      "pushw %%fs\n\t"
      "movw %w2, %%fs\n\t"
      "movw %%fs:(%w1), %w0\n\t"
      "popw %%fs"
      : "=r"(value)
      : "b"(offset), "r"(BDA_SEGMENT)
      : "memory");
  return value;
}

// The byte is the low half of the word there; the byte after it is in the
// BIOS data area too.
uint8_t bda_byte(uint16_t offset) { return static_cast<uint8_t>(bda_word(offset)); }

uint8_t memory_byte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "pushw %%fs\n\t"
      "movw %w2, %%fs\n\t"
      "movb %%fs:(%w1), %b0\n\t"
      "popw %%fs"
      : "=q"(value)
      : "b"(offset), "r"(segment)
      : "memory");
  return value;
}

void bios_mode_set(uint8_t mode) {
  uint32_t eax = mode;  // AH = 00h: set video mode, AL = the mode
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x10\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "cld"
      : "+a"(eax)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
}

namespace {

// int 16h with AX as given; returns AX and whether ZF was clear.
uint16_t keyboard_service(uint32_t eax, bool* zero_flag_clear) {
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x16\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "cld"
      : "+a"(eax), "=@ccnz"(*zero_flag_clear)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "memory");
  return static_cast<uint16_t>(eax);
}

}  // namespace

// AH = 01h: keystroke status; ZF clear when one waits.
bool key_waiting() {
  bool waiting = false;
  keyboard_service(0x0100, &waiting);
  return waiting;
}

// AH = 00h: read keystroke; AH scan code, AL character.
uint16_t key_take() {
  bool unused = false;
  return keyboard_service(0x0000, &unused);
}

namespace {

// int 21h or int 2Fh with AX and BX as given; returns AX, and BX in *bx.
uint16_t dos_service(uint32_t eax, uint32_t* ebx) {
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "cld"
      : "+a"(eax), "+b"(*ebx)
      :
      : "ecx", "edx", "esi", "edi", "cc", "memory");
  return static_cast<uint16_t>(eax);
}

}  // namespace

uint16_t dos_version() {
  uint32_t ebx = 0;
  return dos_service(0x3000, &ebx);
}

// BL major, BH minor; a DOS before 5 returns AL = FFh and leaves BX alone.
uint16_t dos_true_version() {
  uint32_t ebx = 0;
  dos_service(0x3306, &ebx);
  return static_cast<uint16_t>(ebx);
}

uint16_t multiplex(uint16_t ax) {
  uint32_t eax = ax;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "int $0x2F\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popl %%ebp\n\t"
      "cld"
      : "+a"(eax)
      :
      : "ebx", "ecx", "edx", "esi", "edi", "cc", "memory");
  return static_cast<uint16_t>(eax);
}
