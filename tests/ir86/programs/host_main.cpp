// The host's side of a test program: standard output through the C library.
#include <stdio.h>

#include "test_output.h"

extern "C" void put_bytes(const char* bytes, uint16_t count) { fwrite(bytes, 1, count, stdout); }

int main() { return test_main(); }
