#!/usr/bin/env bash
# Builds a boot disk that runs one .COM program under the loader's tiny DOS.
#
#   build-image.sh --com FILE --image FILE [--args TEXT] [--stdout file|device]
#                  [--keys TICK:WORD,...] [--mode HEX] [--runs N] [--cr0-em]
#
#   --args    the command line after the program's name; the PSP's command tail
#             gets it with a leading blank, as COMMAND.COM passes it
#   --stdout  what int 21h AX=4400h answers for handle 1: "file" (a disk file,
#             so the program buffers its output) or "device" (the console;
#             the default)
#   --keys    keystrokes typed by the loader: at BIOS timer tick TICK (counted
#             from the start of the first run, 18.2 a second) the keystroke
#             WORD (scan code high byte, character low byte; decimal or 0x..)
#             is put in the BIOS keyboard buffer, e.g. "30:0x0938,40:0x0534"
#   --mode    a BIOS video mode (hexadecimal) set before the first run
#   --runs    how many times to run the program (default 1); each run starts
#             from a fresh copy, the machine otherwise as the last run left it
#   --cr0-em  set CR0.EM before the first run: every x87 instruction then
#             raises int 7, which ends the machine with status 126, as a 386SX
#             or 486SX with no coprocessor would fault
#
# The parameters are written as nasm source next to the image (FILE.inc) and
# assembled with the loader.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
com= image= args= stdout=device keys= mode= runs=1 cr0_em=0

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0" >&2; exit 2; }
fail() { echo "build-image: $*" >&2; exit 2; }

while [ $# -gt 0 ]; do
  case $1 in
    --com) com=$2; shift 2 ;;
    --image) image=$2; shift 2 ;;
    --args) args=$2; shift 2 ;;
    --stdout) stdout=$2; shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --mode) mode=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cr0-em) cr0_em=1; shift ;;
    *) usage ;;
  esac
done
[ -n "$com" ] && [ -n "$image" ] || usage
[ -f "$com" ] || fail "no such program: $com"
# The program, its stack and the PSP share one 64 KiB segment.
size=$(stat -c %s "$com")
[ "$size" -le 65024 ] || fail "$com is $size bytes, more than a .COM program can be"
[ "${#args}" -le 125 ] || fail "the command tail holds at most 126 characters"
[[ $runs =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || fail "--runs takes a number from 1"

case $stdout in
  file) stdout_info=DEVINFO_FILE ;;
  device) stdout_info=DEVINFO_CONSOLE ;;
  *) fail "--stdout is file or device" ;;
esac

if [ -n "$mode" ]; then
  [[ $mode =~ ^(0[xX])?[0-9a-fA-F]{1,2}$ ]] || fail "--mode takes a hexadecimal mode number"
  video_mode=$(( 16#${mode#0[xX]} ))
else
  video_mode=0xFFFF
fi

# The command tail: length, the text, a carriage return, padded to 128 bytes.
tail_bytes=()
if [ -n "$args" ]; then
  text=" $args"
  for ((i = 0; i < ${#text}; i++)); do
    tail_bytes+=("$(printf '0x%02X' "'${text:i:1}")")
  done
fi
tail_line="db ${#tail_bytes[@]}"
for b in "${tail_bytes[@]}"; do tail_line+=", $b"; done
tail_line+=", 0x0D"

key_lines=()
last_tick=0
if [ -n "$keys" ]; then
  IFS=, read -r -a entries <<<"$keys"
  for entry in "${entries[@]}"; do
    [[ $entry =~ ^([0-9]+):((0[xX][0-9a-fA-F]+)|[0-9]+)$ ]] || fail "bad key entry: $entry"
    tick=${BASH_REMATCH[1]} word=$(( ${BASH_REMATCH[2]} ))
    [ "$tick" -ge 1 ] && [ "$tick" -lt 65535 ] || fail "key tick out of range: $entry"
    [ "$tick" -ge "$last_tick" ] || fail "key ticks must not fall: $entry"
    [ "$word" -le 65535 ] || fail "key word out of range: $entry"
    last_tick=$tick
    key_lines+=("    dw $tick, $(printf '0x%04X' "$word")")
  done
fi

params=$image.inc
{
  echo "; Parameters of one boot disk, written by build-image.sh"
  echo "param_stdout_info: dw $stdout_info"
  echo "param_video_mode:  dw $video_mode"
  echo "param_runs:        dw $runs"
  echo "param_cr0_em:      dw $cr0_em"
  echo "param_tail:"
  echo "    $tail_line"
  echo "    times 0x80 - (\$ - param_tail) db 0"
  echo "key_script:"
  for line in "${key_lines[@]}"; do echo "$line"; done
  echo "    dw 0xFFFF, 0"
} >"$params"

nasm -f bin -w+all -Werror -i "$here/" \
  -DCOM_FILE="'$(realpath "$com")'" -DPARAMS_FILE="'$(realpath "$params")'" \
  -o "$image" "$here/image.asm"
