// A small printf-style formatter, the same bytes on every platform.
//
// Supported, and nothing else: the conversions d, u, x, X, f, s, c and %%;
// the flags '-', '0', '+', ' ' and '#'; a field width and a precision given as
// digits; the length modifiers h and l (l is accepted and ignored for f, since
// a double is what a variadic call passes). For these it writes exactly what
// glibc's snprintf writes, including for negative, huge, infinite and NaN
// doubles and for values exactly halfway between two printable ones.
//
// A conversion it does not know is copied as written, as glibc does; so is a
// '%' at the very end, where glibc fails. Widths and precisions are held at
// 65535 at most, and the returned length is the true length modulo 2^16.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Writes at most cap - 1 bytes and a terminating zero (nothing when cap is 0).
// Returns the length the whole text would have, as snprintf does.
uint16_t format_v(char* out, uint16_t cap, const char* fmt, va_list args);
uint16_t format(char* out, uint16_t cap, const char* fmt, ...);
