#!/usr/bin/env bash
# The instructions one progress update of the horizontal phase executes in
# RAST386.COM (the 386 build, whose symbol list it reads): the line rate, its
# conversion to kHz, the formatting of the progress line and the keyboard
# test. QEMU runs "RASTIMER auto" under our
# loader one instruction per translation block and logs every instruction
# executed in the program's code after the span timer; the log is cut into
# the 1024 line spans of the horizontal phase at the return from line_span,
# and an update costs what a span that made one executed more than a span
# that did not. Instructions of the BIOS (int 16h) and of the loader's DOS
# (int 21h) are not counted.
#
#   bench/progress_cost.sh [RAST386.COM [RAST386.sym]]
#
# Defaults: build/release/RAST386.COM and the .sym next to it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
com=${1:-$root/build/release/RAST386.COM}
sym=${2:-${com%.COM}.sym}
objdump=${OBJDUMP:-objdump}
# The loader puts the program segment at 0x2000: linear address = 0x20000 + offset.
load=0x20000

address_of() { awk -v name="$1" 'index($0, " " name) { print "0x" $1; exit }' "$sym"; }
start=$(address_of "measure_horizontal(")
vertical=$(address_of "measure_vertical(")
line_span=$(address_of "line_span(")
code_end=$(address_of "__text_end")
[ -n "$start" ] && [ -n "$vertical" ] && [ -n "$line_span" ] && [ -n "$code_end" ] ||
  { echo "progress_cost: symbols missing in $sym" >&2; exit 2; }

# Where measure_horizontal resumes after each line span.
resume=$("$objdump" -D -b binary -m i8086 --adjust-vma=0x100 --start-address="$start" \
           --stop-address="$vertical" "$com" |
         awk -v target="$(printf '%x' "$line_span")" -F'\t' '
           found { sub(/:.*/, "", $1); gsub(/ /, "", $1); print $1; exit }
           $3 ~ /^call/ && $3 ~ ("0x" target "$") { found = 1 }')
[ -n "$resume" ] || { echo "progress_cost: no call of line_span in measure_horizontal" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/qemu/build-image.sh" --com "$com" --args auto --image "$work/disk.img"

qemu=qemu-system-i386
command -v "$qemu" >/dev/null || qemu=qemu-system-x86_64
low=$(printf '0x%x' $((load + start)))
high=$(printf '0x%x' $((load + code_end - 1)))
"$qemu" -machine pc -accel tcg -m 16 -icount shift=5,sleep=off -rtc clock=vm \
  -vga std,retrace=precise -display none -no-reboot -net none -monitor none -parallel none \
  -drive file="$work/disk.img",format=raw,if=ide,index=0,media=disk \
  -serial null -serial null -debugcon null -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -singlestep -d exec,nochain -dfilter "$low..$high" -D "$work/exec.log" </dev/null 2>/dev/null &
pid=$!
# The horizontal phase is over once measure_vertical runs.
marker=$(printf '%016x' $((load + vertical)))
while kill -0 "$pid" 2>/dev/null && ! grep -q "/$marker/" "$work/exec.log" 2>/dev/null; do sleep 1; done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

# "Trace 0: 0x... [00000000/0000000000020abc/...]": the second field is the
# linear address of the instruction.
awk -F'[/[]' -v resume="$(printf '%016x' $((load + 0x$resume)))" -v marker="$marker" '
  /^Trace/ {
    if ($3 == marker) exit
    if ($3 == resume) { if (spans > 0) count[spans] = n; spans++; n = 0 }
    n++
  }
  END {
    for (i = 1; i < spans; i++) {
      if (i % 16 == 0) { updates += count[i]; u++ } else { plain += count[i]; p++ }
    }
    if (u == 0 || p == 0) { print "progress_cost: too few spans in the log" > "/dev/stderr"; exit 1 }
    printf "spans %d, updates %d\n", spans, u
    printf "instructions per span without an update: %.1f\n", plain / p
    printf "instructions per progress update: %.1f\n", updates / u - plain / p
  }' "$work/exec.log"
