// The arguments of a DOS program, split from its command tail: the text that
// followed the program's name, as DOS stores it in the program segment prefix.
#pragma once

#include <stdint.h>

// The longest command tail DOS passes (its length byte, at PSP offset 0x80,
// counts at most 127 bytes of text before the closing carriage return).
constexpr uint8_t COMMAND_TAIL_MAX = 127;
// Every argument takes at least one byte of the tail and one separator, so
// no more than this many can appear.
constexpr uint8_t COMMAND_TAIL_ARGS_MAX = (COMMAND_TAIL_MAX + 1) / 2;

// Splits the tail into arguments at blanks and tabs; a pair of double quotes
// groups what lies between them into one argument, blanks included, and is
// itself dropped. The text ends after length bytes or at a carriage return,
// whichever comes first. Each argument is copied, zero-terminated, into text
// (which holds COMMAND_TAIL_MAX + 1 bytes) and its start stored in args
// (which holds COMMAND_TAIL_ARGS_MAX pointers). Returns the count.
uint8_t split_command_tail(const char* tail, uint8_t length, char* text, char** args);
