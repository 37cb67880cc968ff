#!/usr/bin/env bash
# Rides the missions of one mode headless with the autopilot and prints a
# table: mission, type, result, stars, time, and the siren at the end. Each run is
#   siren-rider --headless --mission MODE.N --autoplay --state-json FILE
# in a fresh data folder; the run ends at the mission's results screen, and
# the state report it leaves holds the result.
#
#   run_missions.sh [--short] [--only N,N,...] [--mode M] [--count N] [--binary PATH] [--budget SECONDS] [--jobs J] [--keep DIR] [--check-siren]
#
# --jobs rides J missions at once (each run is on a virtual clock, so its
# result does not depend on the machine's load); the rows are
# printed in mission order either way. --keep DIR leaves each run's log and
# state report in DIR. --check-siren also fails a run that ends with the
# siren not as the autopilot rides it: on in a chase, an escort or a dash to a
# destination, off when collecting or tailing unseen.
# --short rides missions in order only until each mission type has been ridden
# once; --only rides just the listed missions (ctest's form: the quickest
# mission of each type the autopilot finishes in seconds). Exits non-zero when a mission is not completed with at
# least one star, or a run fails to leave its report or exits with an error.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
binary="$root/build/release/siren-rider"
mode=1
count=24
budget=900
short=0
jobs=1
keep=""
check_siren=0
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --only) only="$2"; shift ;;
    --mode) mode="$2"; shift ;;
    --count) count="$2"; shift ;;
    --binary) binary="$2"; shift ;;
    --budget) budget="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --keep) keep="$2"; shift ;;
    --check-siren) check_siren=1 ;;
    *) echo "run_missions.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [ ! -x "$binary" ]; then
  echo "run_missions.sh: no game program at $binary (build it, or give --binary)" >&2
  exit 2
fi

if [ -n "$keep" ]; then
  work="$keep"
  mkdir -p "$work" || exit 2
  rm -f "$work"/*.json "$work"/*.rc
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
export ALSOFT_DRIVERS=null

ride() {
  local n="$1"
  rm -rf "$work/data$n"; mkdir -p "$work/data$n"
  "$binary" --headless --mission "$mode.$n" --autoplay --state-json "$work/$n.json" --seconds "$budget" \
    --data-dir "$work/data$n" > "$work/$n.log" 2>&1
  echo $? > "$work/$n.rc"
}

if [ -n "$only" ]; then list="${only//,/ }"; else list="$(seq 0 $((count - 1)))"; fi
# --short needs each result before it knows whether to go on: one at a time.
if [ "$short" = 1 ]; then jobs=1; fi
if [ "$jobs" -gt 1 ]; then
  for n in $list; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    ride "$n" &
  done
  wait
fi

printf '%-8s %-20s %-10s %-6s %-8s %s\n' mission type result stars time_s siren
failures=0
seen=""
for n in $list; do
  report="$work/$n.json"
  [ "$jobs" -gt 1 ] || ride "$n"
  rc="$(cat "$work/$n.rc" 2>/dev/null || echo '?')"
  if [ ! -s "$report" ]; then
    printf '%-8s %-20s %-10s %-6s %-8s %s\n' "$mode.$n" "?" "no-report" "-" "rc=$rc" "-"
    failures=$((failures + 1))
    continue
  fi
  read -r type state stars elapsed siren < <(python3 -c '
import json, sys
r = json.load(open(sys.argv[1]))
m = r.get("mission") or {}
v = r.get("vehicle") or {}
print(m.get("type") or "?", m.get("state") or "None", m.get("stars") or 0, "%.1f" % (m.get("elapsed") or 0.0),
      v.get("siren") or "?")
' "$report")
  printf '%-8s %-20s %-10s %-6s %-8s %s\n' "$mode.$n" "$type" "$state" "$stars" "$elapsed" "$siren"
  if [ "$state" != "Completed" ] || [ "$stars" -lt 1 ]; then failures=$((failures + 1)); fi
  if [ "$rc" != 0 ]; then
    echo "$mode.$n: the game exited with $rc (its log: $work/$n.log)" >&2
    tail -n 20 "$work/$n.log" >&2
    failures=$((failures + 1))
  fi
  if [ "$check_siren" = 1 ]; then
    case "$type" in Collect | FollowFar) want=off ;; *) want=on ;; esac
    if [ "$siren" = None ]; then got=off; else got=on; fi
    if [ "$want" != "$got" ]; then
      echo "$mode.$n: the siren is $got at the end of a $type mission; the autopilot rides it $want" >&2
      failures=$((failures + 1))
    fi
  fi
  case " $seen " in *" $type "*) ;; *) seen="$seen $type" ;; esac
  if [ "$short" = 1 ] && [ "$(wc -w <<< "$seen")" -ge 6 ]; then break; fi
done
echo "missions not completed: $failures"
[ "$failures" -eq 0 ]
