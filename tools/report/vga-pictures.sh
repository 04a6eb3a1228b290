#!/bin/sh
# Draws the simulated VGA's frame in mode 3 and in mode 12h, as the README
# shows them: docs/vga-mode-03.svg and docs/vga-mode-12.svg.
#
#   tools/report/vga-pictures.sh BUILD_DIR [DOCS_DIR]
#
# BUILD_DIR holds rastimer-sim and rastimer-report (build/release, say).
# The runs come from rastimer-sim; a program that prints no "Timing:" line
# yet gives none, and the pictures are then drawn from the fixture
# tests/report/fixtures/sim-vga-sweep-timing.txt (a note on standard error
# says so).
set -eu

build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
docs=${2:-$root/docs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/rastimer-sim" --adapter vga -- 3 4 > "$work/runs.txt" 2> "$work/progress.txt"
"$build/rastimer-sim" --adapter vga -- 12 13 >> "$work/runs.txt" 2>> "$work/progress.txt"
if ! grep -q '^Timing: ' "$work/runs.txt"; then
  echo "vga-pictures: rastimer-sim printed no timing line: drawn from tests/report/fixtures/sim-vga-sweep-timing.txt" >&2
  cp "$root/tests/report/fixtures/sim-vga-sweep-timing.txt" "$work/runs.txt"
fi
"$build/rastimer-report" --svg "$work/svg" "$work/runs.txt" > /dev/null
mkdir -p "$docs"
cp "$work/svg/mode-03.svg" "$docs/vga-mode-03.svg"
cp "$work/svg/mode-12.svg" "$docs/vga-mode-12.svg"
echo "vga-pictures: $docs/vga-mode-03.svg, $docs/vga-mode-12.svg"
