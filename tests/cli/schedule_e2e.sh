#!/usr/bin/env bash
# ririzuvctl schedule on the virtual enclosure: the set sends its sub-code once and reports the
# fresh status; a same period, a bad choice and an enclosure that keeps its period end with
# their own exit codes.
set -u
ctl=$1
scenarios=$2
hybrid="--virtual=$scenarios/hybrid-schedule.json"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/e2e_checks.sh"

"$ctl" $hybrid schedule >"$work/show"; code=$?
check "show exits 0" test $code -eq 0
check "show marks 7 days" grep -qx "  \* 2    7 days" "$work/show"
check "show counts down" grep -Eqx " Wait to Backup in minutes : 333[34] \(2d:7h:3[34]m\)" "$work/show"

# The sub-code travels as the command read at LBA 512 + 0x75.
"$ctl" $hybrid --trace schedule set 3 >"$work/set" 2>"$work/trace"; code=$?
check "set exits 0" test $code -eq 0
check "0x75 sent once" test "$(grep -c '^READ10 629 1 ok$' "$work/trace")" -eq 1
check "set reports the new period" grep -qx "Schedule Backup Period(Setted): 30 days" "$work/set"
check "set reports the new countdown" grep -Eqx " Wait to Backup in minutes : (43200 \(30d:0h:0m|43199 \(29d:23h:59m)\)" "$work/set"

"$ctl" $hybrid --trace schedule set "7 DAYS" >"$work/same" 2>"$work/trace"; code=$?
check "same period exits 0" test $code -eq 0
check "same period says so" grep -q "already 7 days; nothing sent" "$work/same"
check "same period sends nothing" test "$(grep -Ec '^READ10 (626|627|628|629) ' "$work/trace")" -eq 0

"$ctl" $hybrid schedule set off --json >"$work/json"; code=$?
check "set off json" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
assert j["result"]=="set" and j["code"]==0 and j["period"]==0, j
assert j["requested"]["sub_code"]=="0x72" and j["minutes_to_backup"] is None, j
assert [c["current"] for c in j["choices"]]==[True,False,False,False], j' "$work/json"

"$ctl" $hybrid schedule set 4 >/dev/null 2>"$work/err"; code=$?
check "bad choice exits 2" test $code -eq 2
check "bad choice lists the choices" grep -q "off (Off), 1 (1 day), 2 (7 days), 3 (30 days)" "$work/err"

sed 's/"period": 7,/"period": 7, "ignores_schedule": true,/' "$scenarios/hybrid-schedule.json" \
  >"$work/ignoring.json"
"$ctl" --virtual=$work/ignoring.json schedule set 1 >"$work/out" 2>"$work/err"; code=$?
check "ignored set exits 3" test $code -eq 3
check "ignored set tells the user" grep -q "still reports its old period.*code :05" "$work/err"
check "ignored set shows the old period" grep -qx "Schedule Backup Period(Setted): 7 days" "$work/out"

report
