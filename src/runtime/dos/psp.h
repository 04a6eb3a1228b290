// The program segment prefix (PSP): the 256 bytes that DOS builds below a
// .COM image, at offset 0 of the program's segment.
#pragma once

#include <stdint.h>

// Placed at offset 0 by the linker script.
extern "C" const char program_segment_prefix[0x100];

// The length of the command tail, in bytes (0 to 127).
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
// The command tail: the text after the program's name as typed (without any
// redirection), ended by a carriage return.
constexpr uint16_t PSP_TAIL_TEXT = 0x81;
// The two file control blocks DOS fills from the first two arguments.
constexpr uint16_t PSP_FCB_1 = 0x5C;
constexpr uint16_t PSP_FCB_2 = 0x6C;

// The command tail's text and its length.
inline const char* psp_tail() { return program_segment_prefix + PSP_TAIL_TEXT; }
inline uint8_t psp_tail_length() {
  return static_cast<uint8_t>(program_segment_prefix[PSP_TAIL_LENGTH]);
}
