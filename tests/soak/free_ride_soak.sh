#!/usr/bin/env bash
# The free-ride soak: the whole game headless in free ride on Map1 (300 cars)
# on an accelerated clock, the autopilot (--autoplay) touring the city on the
# bike, for SECONDS of game time. It passes when the
# run exits cleanly with no error line, its resident memory grew less than 5 %
# from the end of the first minute of game time (the middle of the run for a
# run of two minutes or less) to the end, and the traffic still moves at the
# end (the state report's cars and moving counts).
#
#   free_ride_soak.sh SIREN_RIDER [SECONDS=60] [WORKDIR] [FRAME_TIME=0.05]
#
# CI runs a minute; `free_ride_soak.sh build/release/siren-rider 7200` is the
# two-hour form.
set -u
game=${1:?usage: free_ride_soak.sh SIREN_RIDER [SECONDS] [WORKDIR] [FRAME_TIME]}
seconds=${2:-60}
work=${3:-$(mktemp -d)}
frame_time=${4:-0.05}
mkdir -p "$work"
rm -rf "$work/data" "$work/state.json" "$work/rss.txt"

run() {  # SECONDS STATE_JSON DATA_DIR LOG; takes the place of the (sub)shell it runs in
  exec "$game" --headless --free-ride 1 --seconds "$1" --frame-time "$frame_time" --seed 7 \
    --autoplay --state-json "$2" --data-dir "$3" 2> "$4"
}
# The run is deterministic (seeded, virtual clock), so its first minute of game
# time takes as long on the wall as a run of one minute: that probe says when
# the baseline is read.
probe_wall=""
if [ "$seconds" -gt 120 ]; then
  rm -rf "$work/probe-data"
  probe_start=$(date +%s.%N)
  (run 60 "$work/probe.json" "$work/probe-data" "$work/probe-log.txt")
  probe_wall=$(echo "$(date +%s.%N) - $probe_start" | bc)
fi

run "$seconds" "$work/state.json" "$work/data" "$work/log.txt" &
pid=$!
start=$(date +%s.%N)
# Resident memory, sampled with the wall time since the start.
while kill -0 "$pid" 2> /dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2> /dev/null)
  [ -n "$rss" ] && echo "$(echo "$(date +%s.%N) - $start" | bc) $rss" >> "$work/rss.txt"
  sleep 0.5
done
wait "$pid"
code=$?
wall=$(echo "$(date +%s.%N) - $start" | bc)

fail=0
say() { echo "free_ride_soak: $*"; }
if [ "$code" -ne 0 ]; then
  say "siren-rider exited with $code"
  fail=1
fi
if grep -n "^error" "$work/log.txt"; then
  say "error lines in the log ($work/log.txt)"
  fail=1
fi

# The baseline: at the end of the first minute of game time (the probe's wall
# time); for a run of two minutes or less, its middle.
if [ -s "$work/rss.txt" ]; then
  read -r base last peak < <(awk -v total="$wall" -v probe="$probe_wall" '
    { t[NR] = $1; r[NR] = $2; if ($2 > peak) peak = $2 }
    END {
      at = probe != "" ? probe : total * 0.5
      base = r[1]
      for (i = 1; i <= NR; ++i) if (t[i] <= at) base = r[i]
      print base, r[NR], peak
    }' "$work/rss.txt")
  growth=$(echo "scale=2; ($last - $base) * 100 / $base" | bc)
  say "resident: $((base / 1024)) MB at the baseline, $((last / 1024)) MB at the end, peak $((peak / 1024)) MB, growth ${growth} %"
  if [ "$(echo "$growth >= 5" | bc)" -eq 1 ]; then
    say "resident memory grew ${growth} % (limit 5 %)"
    fail=1
  fi
else
  say "no memory samples"
  fail=1
fi

if [ -s "$work/state.json" ]; then
  flat=$(tr -d ' \n' < "$work/state.json")
  traffic=$(echo "$flat" | grep -o '"traffic":{[^}]*}')
  errors=$(echo "$flat" | grep -o '"log_errors":[0-9]*' | cut -d: -f2)
  if [ "${errors:-0}" -ne 0 ]; then
    say "the state report counts $errors logged errors"
    fail=1
  fi
  cars=$(echo "$traffic" | grep -o '"cars":[0-9]*' | cut -d: -f2)
  moving=$(echo "$traffic" | grep -o '"moving":[0-9]*' | cut -d: -f2)
  say "traffic at the end: ${cars:-?} cars, ${moving:-?} moving"
  if [ -z "$moving" ] || [ "$moving" -lt 1 ] || [ -z "$cars" ] || [ "$cars" -lt 1 ]; then
    say "the traffic is not flowing"
    fail=1
  fi
else
  say "no state report"
  fail=1
fi
say "$seconds s of game time in $wall s"
[ "$fail" -eq 0 ] && say "passed"
exit "$fail"
