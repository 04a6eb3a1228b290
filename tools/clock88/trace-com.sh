#!/usr/bin/env bash
# Runs one .COM program on QEMU as tools/qemu/run-com.sh does (the loader's
# tiny DOS, exact virtual time) and writes the linear address of every
# instruction it executes in the given ranges to a log, one a line: QEMU
# translates one instruction per block (-singlestep) and logs each block's
# execution (-d exec,nochain), only at addresses in the ranges (-dfilter).
#
#   trace-com.sh --com FILE --log FILE --ranges START..END[,START..END...]
#                [--timeout SECONDS] [build-image.sh options...]
#
# The log may be a named pipe, read as QEMU writes it (clock88 --trace).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qemu_dir=$(cd "$here/../qemu" && pwd)
log= ranges= timeout_s=600
image_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --log) log=$2; shift 2 ;;
    --ranges) ranges=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --windows | --cr0-em) image_args+=("$1"); shift ;;
    *) image_args+=("$1" "$2"); shift 2 ;;
  esac
done
if [ -z "$log" ] || [ -z "$ranges" ]; then
  awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$qemu_dir/build-image.sh" "${image_args[@]}" --image "$work/disk.img"

# The machine of run-com.sh, its output thrown away.
timeout --kill-after=10 "$timeout_s" qemu-system-i386 \
  -machine pc -accel tcg -m 16 -singlestep \
  -icount shift=5,sleep=off -rtc clock=vm \
  -vga std,retrace=precise -display none \
  -no-reboot -net none -monitor none -parallel none \
  -drive file="$work/disk.img",format=raw,if=ide,index=0,media=disk \
  -serial null -serial null -debugcon null \
  -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
  -d exec,nochain -dfilter "$ranges" -D "$log" </dev/null || true
