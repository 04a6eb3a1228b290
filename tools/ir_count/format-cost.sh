#!/usr/bin/env bash
# Counts the LLVM IR instructions that formatting one progress line
# ("Horizontal frequency: %10.6lf kHz") executes, by kind: the formatter's IR
# from clang-14 (for the host: the formatter's integer arithmetic uses
# uint32_t and uint64_t, so its IR has the same operations at the same widths
# as the 16-bit target's), normalised as the 8086 pipeline normalises it
# (opt -passes=lowerswitch,reg2mem), instrumented per basic block and run.
#
#   tools/ir_count/format-cost.sh [WORK_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../../src" && pwd)
work=${1:-$(mktemp -d)}
mkdir -p "$work"
clang++-14 -std=c++17 -Os -ffreestanding -fno-exceptions -fno-rtti -S -emit-llvm \
  -I"$src" "$src/runtime/format.cpp" -o "$work/format.ll"
opt-14 -S -passes=lowerswitch,reg2mem "$work/format.ll" -o "$work/format_normal.ll"
python3 "$here/count_blocks.py" "$work/format_normal.ll" "$work/format_counted.ll"
clang++-14 -O0 -c -x ir "$work/format_counted.ll" -o "$work/format.o"
clang++-14 -std=c++17 -I"$src" "$here/format_cost.cpp" "$work/format.o" -o "$work/format_cost"
"$work/format_cost"
