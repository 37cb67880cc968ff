#!/usr/bin/env bash
# The crash soak: runs the game's save soak (save_soak play), kills it with
# SIGKILL at a random moment while it saves, and again, KILLS times; each
# start checks what the kill before left (every block decodes, nothing set
# aside, the progress is that of the last save that returned or of the one in
# flight, whole). Then a last check, and the save tool's export of the folder
# must show the progress made.
#   SaveCrashSoak.sh SAVE_SOAK KILLS WORK_DIR [SIREN_RIDER_SAVE]
# CI runs a few kills; the long form is 200 or more by hand.
set -u
soak="$1"
kills="$2"
work="$3"
tool="${4:-}"
rm -rf "$work"
mkdir -p "$work"
data="$work/data"
journal="$work/journal"
: > "$journal"
seed="${SOAK_SEED:-$RANDOM}"
echo "crash soak: $kills kills, seed $seed, in $work"
RANDOM=$seed

fail() {
  echo "crash soak FAILED: $*"
  [ -f "$work/play.err" ] && cat "$work/play.err"
  exit 1
}

for ((k = 1; k <= kills; k++)); do
  before=$(grep -c '^D$' "$journal")
  "$soak" play "$data" "$journal" "$((seed + k))" 2> "$work/play.err" &
  pid=$!
  # Wait until this run is saving (its first save returned), then let it
  # save for a random while: 0 to 0.4 s, often inside a commit.
  for ((w = 0; w < 600; w++)); do
    kill -0 "$pid" 2> /dev/null || break
    [ "$(grep -c '^D$' "$journal")" -gt "$before" ] && break
    sleep 0.05
  done
  if ! kill -0 "$pid" 2> /dev/null; then
    wait "$pid"
    fail "run $k ended by itself (exit $?) before it was killed"
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 400)))"
  kill -KILL "$pid"
  wait "$pid" 2> /dev/null
done

"$soak" check "$data" "$journal" > "$work/check.out" 2> "$work/play.err" || fail "the last check"
saves=$(grep -c '^D$' "$journal")
echo "crash soak: $kills kills survived, $saves saves, every check passed: $(head -1 "$work/check.out")"

if [ -n "$tool" ] && [ "$kills" -gt 0 ]; then
  "$tool" export --data-dir "$data" > "$work/export.json" 2> "$work/export.err" || fail "export: $(cat "$work/export.err")"
  # The export shows the progress the last check loaded (miles and attempts
  # when the catalogues have bikes and missions).
  last=$(grep '^loaded ' "$work/check.out")
  views=$(echo "$last" | sed -n 's/.*| analytics \([0-9]*\) .*/\1/p')
  grep -q "\"TotalBikeSelectViews\": $views," "$work/export.json" || fail "the export does not show $views bike selections"
  grep -q '"ControlMethod": "Tilt"' "$work/export.json" || grep -q '"ControlMethod": "Joystick"' "$work/export.json" ||
    fail "the export shows no control method"
  if echo "$last" | grep -q '| miles [0-9]'; then
    grep -q '"MilesDriven"' "$work/export.json" || fail "the export shows no miles"
  fi
  if echo "$last" | grep -q '^loaded modes [0-9]'; then
    grep -q '"TotalAttempts"' "$work/export.json" || fail "the export shows no attempts"
  fi
fi
rm -rf "$work"
