// The program's two output streams.
//
// Standard error is written at once. Standard output is written at once when
// it is a device, so that progress and result lines reach the console in the
// order written, and in blocks of 512 bytes when it is redirected to a file.
#pragma once

#include <stdint.h>

constexpr uint16_t STDOUT_BLOCK_BYTES = 512;

// Decides how standard output is buffered; call once before any output.
void console_open();
// Writes what standard output still holds; call on every way out.
void console_flush();

void print_stdout(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void print_stderr(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A message of the program's own on standard error, after its name:
// "RASTIMER: " and the text, in one write.
void print_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
