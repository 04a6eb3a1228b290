// Output of the translated test programs: text and numbers in hexadecimal,
// gathered in a buffer and written to standard output in blocks. The same
// source runs on the host and, translated, on an 8086.
#pragma once

#include <stdint.h>

// Writes the bytes to standard output: the platform's own routine.
extern "C" void put_bytes(const char* bytes, uint16_t count);

// The test program's body; its result is the exit status.
extern "C" int test_main();

void out_text(const char* text);
void out_char(char c);
// The low `digits` hexadecimal digits of value, upper case.
void out_hex(uint64_t value, uint8_t digits);
void out_flush();
