#!/usr/bin/env bash
# Runs one .COM program on QEMU with SeaBIOS and its VGA BIOS, in exact,
# repeatable virtual time, and collects what it wrote.
#
#   run-com.sh --com FILE --out DIR [--vga precise|dumb|cirrus] [--windows]
#              [--args TEXT] [--stdout file|device]
#              [--keys TICK:WORD,...] [--mode HEX] [--runs N] [--cr0-em]
#              [--timeout SECONDS] [--trace]
#
# --windows and the options from --args to --cr0-em are those of
# build-image.sh. --vga chooses the VGA: QEMU's standard VGA with its precise
# retrace model (the default), the same with its default model ("dumb",
# whose status bits flip at every read), or the Cirrus VGA, which has no
# precise model. --timeout bounds the wall time of the QEMU run (default
# 300 s).
# --trace has QEMU log each block of instructions it translates, with linear
# addresses and bytes, to DIR/in_asm (-d in_asm); the program's own lie from
# linear 0x20100 on.
#
# DIR receives:
#   stdout   what the program wrote to handle 1 (COM1)
#   stderr   what it wrote to handle 2 (the 0xE9 debug console)
#   loader   the loader's log (COM2): runs, exit statuses, each write to
#            standard output, keystrokes typed, register 0x00 and video mode
#   status   one number: the program's exit status (0..119), or
#              120 divide error (int 0)      121 invalid opcode (int 6)
#              122 an int 21h service the loader does not offer
#              123 the boot disk could not be read
#              124 the run took longer than --timeout
#              125 QEMU ended without a status from the loader
#              126 an x87 instruction with CR0.EM set (int 7; --cr0-em)
#   qemu     QEMU's own messages
#   in_asm   with --trace: each translated block, an instruction a line
# The script's exit code is 0 when it could run QEMU at all, whatever the
# program's status.
#
# Why these QEMU options:
#   -vga std,retrace=precise   status port bits from the CRT controller's
#                              registers and virtual time; only the -vga
#                              sub-option works (a -global form is ignored)
#   -icount shift=5,sleep=off  one instruction = 32 ns of virtual time, run as
#   -rtc clock=vm              fast as the host can: exact and repeatable
#                              (real time lets host stalls of some 30 us drop
#                              line pulses; shift=auto stretches spans;
#                              shift=8 polls slower than the 0.85 us pulse)
#   isa-debug-exit             the loader ends QEMU with exit code status*2+1
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out= timeout_s=300 vga=(-vga std,retrace=precise)
image_args=()
trace_args=()

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --vga)
      [ $# -ge 2 ] || usage
      case $2 in
        precise) vga=(-vga std,retrace=precise) ;;
        dumb) vga=(-vga std) ;;
        cirrus) vga=(-vga none -device cirrus-vga) ;;
        *) usage ;;
      esac
      shift 2 ;;
    --windows) image_args+=("$1"); shift ;;
    --trace) trace=1; shift ;;
    --com | --args | --stdout | --keys | --mode | --runs)
      [ $# -ge 2 ] || usage
      image_args+=("$1" "$2"); shift 2 ;;
    --cr0-em) image_args+=("$1"); shift ;;
    *) usage ;;
  esac
done
[ -n "$out" ] || usage
if [ "${trace:-0}" = 1 ]; then trace_args=(-d in_asm -D "$out/in_asm"); fi

qemu=
for candidate in qemu-system-i386 qemu-system-x86_64; do
  if command -v "$candidate" >/dev/null; then qemu=$candidate; break; fi
done
if [ -z "$qemu" ]; then
  echo "run-com: neither qemu-system-i386 nor qemu-system-x86_64 is installed" >&2
  exit 3
fi

mkdir -p "$out"
rm -f "$out"/{stdout,stderr,loader,status,qemu,in_asm,disk.img,disk.img.inc}
"$here/build-image.sh" "${image_args[@]}" --image "$out/disk.img"

set +e
timeout --kill-after=10 "$timeout_s" "$qemu" \
  -machine pc -accel tcg -m 16 \
  -icount shift=5,sleep=off -rtc clock=vm \
  "${vga[@]}" -display none \
  -no-reboot -net none -monitor none -parallel none \
  -drive file="$out/disk.img",format=raw,if=ide,index=0,media=disk \
  -serial file:"$out/stdout" -serial file:"$out/loader" \
  -debugcon file:"$out/stderr" \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  "${trace_args[@]}" \
  </dev/null 2>"$out/qemu"
rc=$?
set -e

last=$(tail -n 1 "$out/loader" 2>/dev/null || true)
if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
  status=124
elif [ $((rc % 2)) -eq 1 ] && [ "$last" = "$(printf 'machine-exit %02X' $(((rc - 1) / 2)))" ]; then
  status=$(((rc - 1) / 2))
else
  status=125
fi
echo "$status" >"$out/status"
