#!/usr/bin/env bash
# The random-program differential test of the 8086 translator at length:
# thousands of programs, where the ctest ir86_random_programs runs 400. Prints
# the counts: programs, translated right, refused by kind, internal errors,
# assembly NASM refused, wrong (and each program that was not right or
# refused, with its source).
#
#   bench/ir86_random.sh [COUNT [SEED [JOBS]]]
#
# Defaults: 5000 programs of seed 1000, 4 jobs; the translator of
# build/release (IR86=path to use another); the programs and their builds in
# build/ir86_random.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-5000}
seed=${2:-1000}
jobs=${3:-4}
ir86=${IR86:-$root/build/release/tools/ir86/ir86}
work=$root/build/ir86_random
rm -rf "$work"
exec python3 "$root/tools/ir86_random/difftest.py" --seed "$seed" --count "$count" --jobs "$jobs" \
  --work "$work" --ir86 "$ir86"
