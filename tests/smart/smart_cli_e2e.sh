#!/usr/bin/env bash
# ririzuvctl smart as a user and a script run it, on the virtual enclosure: the table, verdicts
# and their exit bits, the JSON, and the dump files in a folder of the test's own.
set -u
ctl=$1
scenarios=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export RIRIZUV_HOME="$work/home"
. "$(dirname "$0")/../support/e2e_checks.sh"

"$ctl" --virtual smart --drive 1 --disk 1 >"$work/out" 2>"$work/err"
check "healthy disk exits 0" test $? -eq 0
check "table header" grep -q "ID and name  *Value Worst Threshold RAW  *Status" "$work/out"
check "a row" grep -Eq "^  05-Reallocated sector count +200 +200 +140 000000000000  Good$" "$work/out"
check "verdict" grep -qx "  Verdict: Good " "$work/out"
check "4K line" grep -qx "   4K Sector supported : Yes  (WORD\[106\]=0x6003)" "$work/out"

"$ctl" --virtual=$scenarios/smart-failing.json smart --drive 1 --disk 1 >"$work/out"
check "failing disk exits with the error bit" test $? -eq 8
check "error verdict" grep -qx "  Verdict: Error " "$work/out"
check "reason" grep -q "Error (worst 30 below threshold 36)" "$work/out"
"$ctl" --virtual=$scenarios/smart-failing.json smart --disk 2 >/dev/null
check "pending sectors exit with the warning bit" test $? -eq 4
"$ctl" --virtual=$scenarios/smart-failing.json smart >/dev/null
check "both disks: both bits" test $? -eq 12

"$ctl" --virtual --json smart --drive 2 >"$work/json"
check "json exit" test $? -eq 0
check "json shape" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
d=j["disks"]; assert j["fetch_ok"] and [x["present"] for x in d]==[True,False], j
a=d[0]["attributes"]; assert len(a)==16 and d[0]["verdict"]=="Good", d[0]
assert a[3]=={"id":5,"name":"Reallocated sector count","label":"05-Reallocated sector count",
  "value":200,"worst":200,"threshold":140,"raw":0,"raw_hex":"000000000000","status":0,
  "status_text":"Good","reason":"","shown":True}, a[3]
assert d[0]["word106"]==0x4000 and d[0]["word106_hex"]=="0x4000" and d[0]["sector_4k"]=="no", d[0]' "$work/json"

"$ctl" --virtual smart --drive 2 --disk 2 >/dev/null 2>"$work/err"
check "absent disk asked by name fails" test $? -eq 1
check "absent disk message" grep -qx "ririzuvctl: drive 2 has no HDD2" "$work/err"
"$ctl" --virtual smart --drive 5 >/dev/null 2>"$work/err"
check "not an enclosure" test $? -eq 1
"$ctl" --virtual smart --disk 3 >/dev/null 2>&1
check "bad disk is a usage error" test $? -eq 2

"$ctl" --virtual=$scenarios/smart-faults.json smart --disk 1 >"$work/out"
check "identify refused: unknown 4K" grep -qx "   4K Sector supported : Unknown  (Code=0xFFF7)" "$work/out"

"$ctl" --virtual smart dump >"$work/paths"
check "dump exit" test $? -eq 0
check "dump paths" test "$(cat "$work/paths")" = "$work/home/virtual/dSMART00.bin
$work/home/virtual/sSMART00.bin"
check "dump sizes" test "$(stat -c %s "$work/home/virtual/dSMART00.bin")" -eq 1024
"$ctl" --virtual --json smart dump >"$work/json"
check "second dump takes the next names" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
assert j["data"].endswith("/dSMART01.bin") and j["thresholds"].endswith("/sSMART01.bin"), j' "$work/json"
check "real program folder holds no dump" test -z "$(find "$work/home" -maxdepth 1 -name '*SMART*')"

"$ctl" --virtual=$scenarios/smart-failing.json monitor --for 3 >"$work/monitor"
check "monitor reports the failing disk" grep -q "Device1 (drive 1) HDD1 SMART: Error; 05-Reallocated sector count: worst 30 below threshold 36" "$work/monitor"

report
