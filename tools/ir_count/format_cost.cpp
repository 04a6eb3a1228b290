// Counts the IR instructions that formatting one progress line executes: the
// formatter's IR, instrumented by count_blocks.py, linked with this driver
// and run on the host. See format-cost.sh.
#include <stdint.h>
#include <stdio.h>

#include "runtime/format.h"

extern "C" uint64_t ir_count_all, ir_count_i64, ir_count_i32, ir_count_mul64, ir_count_shift64;

int main() {
  // Line rates in kHz as the horizontal phase shows them.
  const double values[] = {31.468865, 15.699812, 18.432103, 21.851164, 3.495650};
  for (double value : values) {
    const uint64_t all = ir_count_all, i64 = ir_count_i64, i32 = ir_count_i32;
    const uint64_t mul64 = ir_count_mul64, shift64 = ir_count_shift64;
    char line[160];
    format(line, sizeof line, "Horizontal frequency: %10.6lf kHz\r", value);
    printf("%.6f: all %llu i64 %llu (mul %llu, shift %llu) i32 %llu\n", value,
           static_cast<unsigned long long>(ir_count_all - all),
           static_cast<unsigned long long>(ir_count_i64 - i64),
           static_cast<unsigned long long>(ir_count_mul64 - mul64),
           static_cast<unsigned long long>(ir_count_shift64 - shift64),
           static_cast<unsigned long long>(ir_count_i32 - i32));
  }
}
