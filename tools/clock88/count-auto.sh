#!/usr/bin/env bash
# The 8088's clock count of RASTIMER.COM's `auto` run on QEMU's VGA (mode 3),
# in two runs of trace-com.sh read by clock88 as QEMU writes them:
#   1. everything but the edge waits' code (from wait_time_left to the end of
#      sample_falling_edges), watching the horizontal phase and the calls of a
#      progress update within it: the phase's clocks besides its waits;
#   2. the edge waits' code alone, for WAIT_SECONDS of wall time: the clocks
#      between one status read and the next.
# From the first it gives one progress update's clocks (line_rate, the kHz
# figure's division, print_stderr, check_status_port and key_waiting, a call
# each) and the horizontal phase's length on an 8088: every line span takes a
# frame, its waits' sync to the frame and the 196 lines it samples, and its
# own code fits in the rest of the frame; a progress update adds the whole
# frames by which it, with its span's own code, outlasts the rest of its
# span's frame (the next span waits for the next frame's sync).
#
#   tools/clock88/count-auto.sh BUILD_DIR [WAIT_SECONDS]
#
# BUILD_DIR holds RASTIMER.COM, RASTIMER.map and tools/clock88/clock88.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
wait_seconds=${2:-20}
com=$build/RASTIMER.COM map=$build/RASTIMER.map clock88=$build/tools/clock88/clock88
program_segment=0x20000

address_of() {  # the map's offset of a label, as a linear address
  local offset
  offset=$(awk -v name="$1" '$3 == name { print $1; exit }' "$map")
  [ -n "$offset" ] || { echo "count-auto: no $1 in $map" >&2; exit 2; }
  printf '0x%x' $((program_segment + 0x$offset))
}
# The first function after sample_falling_edges ends the waits' code.
waits_start=$(address_of wait_time_left)
waits_end=$(awk '$3 == "_Z20sample_falling_edgesthtP11SpanSamples" { found = 1; next }
                 found && $3 !~ /\./ { print $1; exit }' "$map")
waits_end=$(printf '0x%x' $((program_segment + 0x$waits_end - 1)))
image_end=$(printf '0x%x' $((program_segment + 0x100 + $(stat -c %s "$com") - 1)))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/phase" "$work/waits"

echo "== the auto run without the edge waits' code ($waits_start..$waits_end)"
others="$program_segment..$(printf '0x%x' $((waits_start - 1))),$(printf '0x%x' $((waits_end + 1)))..$image_end"
"$here/trace-com.sh" --com "$com" --args auto --log "$work/phase" --ranges "$others" --timeout 1200 &
"$clock88" --com "$com" --map "$map" --trace "$work/phase" --ranges "$others" \
  --within _Z18measure_horizontal11AdapterKindbtRK8Extended \
  --profile _Z9line_span11AdapterKindP8LineSpan --profile _Z13span_set_takeP7SpanSetRK8LineSpan \
  --watch _Z15check_line_span11AdapterKindt --watch _Z17check_status_port11AdapterKind \
  --profile _Z9line_ratemm --profile _ZN12_GLOBAL__N_19kilohertzEdRK8Extended --profile _Z12print_stderrPKcz --watch _Z11key_waitingv \
  | tee "$work/phase.txt"
wait
awk '
  / calls, / { name = $1; sub(/:$/, "", name); calls[name] = $2; per[name] = $8 }
  END {
    update = per["_Z9line_ratemm"] + per["_ZN12_GLOBAL__N_19kilohertzEdRK8Extended"] + per["_Z12print_stderrPKcz"] \
             + per["_Z17check_status_port11AdapterKind"] + per["_Z11key_waitingv"]
    spans = calls["_Z9line_span11AdapterKindP8LineSpan"]; updates = calls["_Z12print_stderrPKcz"]
    span_code = per["_Z9line_span11AdapterKindP8LineSpan"] + per["_Z15check_line_span11AdapterKindt"] \
                + per["_Z13span_set_takeP7SpanSetRK8LineSpan"]
    clock = 14318180 / 3
    printf "one progress update: %d clocks, %.1f ms; a line span'"'"'s own code %d clocks\n", \
           update, update * 1000 / clock, span_code
    # A CGA'"'"'s 262-line frame and a VGA'"'"'s 449-line one; a span samples 196.
    n = split("59.92 70.09", hz, " "); split("262 449", lines, " ")
    for (i = 1; i <= n; ++i) {
      frame = clock / hz[i]; idle = frame * (lines[i] - 196) / lines[i]
      over = update + span_code - idle; extra = 0
      while (over > extra * frame) extra += 1
      printf "horizontal phase at %s Hz frames of %d lines: %d spans, %d updates of %d extra frames: %.1f s on a fast PC, %.1f s on an 8088 (%+.1f %%)\n", \
             hz[i], lines[i], spans, updates, extra, spans / hz[i], (spans + updates * extra) / hz[i], \
             100 * updates * extra / spans
    }
  }' "$work/phase.txt"

echo "== the edge waits' code alone, $wait_seconds s of QEMU's run"
"$here/trace-com.sh" --com "$com" --args auto --log "$work/waits" --ranges "$waits_start..$waits_end" \
  --timeout "$wait_seconds" &
"$clock88" --com "$com" --map "$map" --trace "$work/waits" --ranges "$waits_start..$waits_end"
wait
