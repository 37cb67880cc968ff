#!/bin/sh
# Starts siren-rider in a window on the X display and presses Escape in it
# through the X server, as a player would: the frame-rate demo quits on Escape, so
# the program must end by itself with exit code 0. Skips (77) without an X
# display or xdotool. Usage: EscapeQuits.sh PROGRAM DATA_DIR
program="$1"
data="$2"
if [ -z "$DISPLAY" ] || ! command -v xdotool >/dev/null 2>&1; then
  echo "no X display or no xdotool: skipped"
  exit 77
fi
ASAN_OPTIONS=detect_leaks=0 "$program" --scene frame-rate-demo --seconds 120 --data-dir "$data" &
pid=$!
window=$(timeout 30 xdotool search --sync --pid "$pid" 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  echo "the game's window never appeared"
  kill "$pid" 2>/dev/null
  exit 1
fi
# Focus can be taken by another window on a shared display: press again until
# the game has ended, for at most 30 tries.
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 30 ]; do
  xdotool windowfocus --sync "$window" key Escape 2>/dev/null
  sleep 1
  tries=$((tries + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Escape did not end the game"
  kill "$pid"
  wait "$pid"
  exit 1
fi
wait "$pid"
status=$?
echo "the game ended with $status after $tries Escape presses"
exit "$status"
