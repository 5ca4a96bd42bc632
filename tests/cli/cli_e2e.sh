#!/usr/bin/env bash
# ririzuvctl as a user runs it, on the virtual enclosure: exact trace lines, JSON shapes, and
# clear errors with the right exit codes.
set -u
ctl=$1
scenarios=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Logs of the monitor runs below go here, never into the user's own folder.
export RIRIZUV_HOME="$work/home"
. "$(dirname "$0")/../support/e2e_checks.sh"

# The worked identification frame: 16 command reads in order, then the polls, result 00.
"$ctl" --virtual --trace --drive 1 query 0x10 >"$work/out" 2>"$work/trace"
code=$?
expected="67 113 167 223 256 260 495 511 528 719 735 751 1051 1247 1080 1070"
got=$(head -16 "$work/trace" | awk '$1=="READ10" && $3=="1" && $4=="ok" {print $2}' | xargs)
check "query exit code" test $code -eq 0
check "16 frame reads" test "$got" = "$expected"
check "polls follow" grep -qx "READ10 17 1 ok" "$work/trace"
check "separator before each poll" grep -qx "READ10 24575 1 ok" "$work/trace"
check "result line" grep -qx "result 00" "$work/out"

"$ctl" --virtual --drive 1 --json query 0x11 >"$work/json"
check "query json" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
assert j["result"]==0 and j["bridge_kind"]==0 and len(j["reply"])==1024, j' "$work/json"

"$ctl" --virtual status --json >"$work/status"
check "status json" python3 -c '
import json,sys; e=json.load(open(sys.argv[1]))["enclosures"]
assert [x["drive"] for x in e]==[1,2], e
assert e[0]["mode"]=="Mirroring(RAID1)" and e[0]["capacity"]=="931 GB", e[0]
assert [d["state"] for d in e[0]["disks"]]==["present","present"], e[0]
assert [d["serial"] for d in e[0]["disks"]]==["VDSN2000A0001","VDSN2000A0002"], e[0]
assert e[1]["mode"]=="JBOD" and [d["state"] for d in e[1]["disks"]]==["present","absent"], e[1]' "$work/status"

"$ctl" --virtual detect --json >"$work/detect"
check "detect json" python3 -c '
import json,sys; e=json.load(open(sys.argv[1]))["enclosures"]
assert [(x["slot"],x["drive"]) for x in e]==[(0,1),(1,2)], e
assert all(len(x["flash_type"])==2 for x in e), e' "$work/detect"

"$ctl" --virtual --drive 1 flash read 0 300 -o "$work/flash.bin" >/dev/null
check "flash read writes LEN bytes" test "$(stat -c %s "$work/flash.bin")" -eq 300
check "flash image signature" python3 -c '
import sys; d=open(sys.argv[1],"rb").read(); assert d[128:132]==b"ZAZE", d[128:132]' "$work/flash.bin"

# A flash read tells about retries as they happen, and gives up at once on a drive that is no
# enclosure (instead of nine 3-second attempts per unit).
python3 - "$scenarios/disk-pulled.json" "$work/flash-fault.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["events"] = []
s["faults"] = [{"type": "wrong_status", "drive": 1, "command": 32, "times": 2}]
json.dump(s, open(sys.argv[2], "w"))
PY
"$ctl" --virtual=$work/flash-fault.json --drive 1 flash read 0 256 -o "$work/f.bin" \
  >/dev/null 2>"$work/err"
check "flash retries succeed" test $? -eq 0
check "flash retries shown" grep -qx "ririzuvctl: ReadSPI fail 2 times, Address = 0000" "$work/err"
"$ctl" --virtual --drive 0 flash read 0 256 -o "$work/f.bin" >/dev/null 2>"$work/err"
check "flash read of a plain disk exits 1" test $? -eq 1
check "flash read of a plain disk says why" grep -q "does not answer as an enclosure" "$work/err"

"$ctl" --virtual=$scenarios/disk-pulled.json --drive 1 status >/dev/null
check "scenario file loads" test $? -eq 0

# Errors: say what is wrong, exit non-zero.
"$ctl" --virtual --drive 5 query 0x10 >/dev/null 2>"$work/err"; code=$?
check "missing drive exits 1" test $code -eq 1
check "missing drive named" grep -q "virtual drive 5" "$work/err"
"$ctl" --virtual query 0x100 >/dev/null 2>"$work/err"; code=$?
check "bad sub-code exits 2" test $code -eq 2
printf '{\n  "drives": [\n    { "drive": 1, "kind": "enclosure", }\n  ]\n}\n' >"$work/bad.json"
"$ctl" --virtual=$work/bad.json detect >/dev/null 2>"$work/err"; code=$?
check "bad scenario exits 2" test $code -eq 2
check "bad scenario names the line" grep -q "line [34]" "$work/err"
"$ctl" --frobnicate >/dev/null 2>"$work/err"; code=$?
check "unknown option exits 2" test $code -eq 2

# Controller texts are 8-bit: revision, model and serial bytes of 0x80-0xFF still give valid JSON.
cat >"$work/high-bytes.json" <<'JSON'
{"drives":[{"drive":1,"kind":"enclosure","firmware_revision":[128,255,200,201,49,50,51,52],
  "members":[{"hdd":1,"model":"Mod\u00ffel","serial":"S\u00e9r"}]}]}
JSON
for cmd in detect status; do
  "$ctl" --virtual=$work/high-bytes.json $cmd --json >"$work/high.json" 2>"$work/err"; code=$?
  check "$cmd --json with bytes >= 0x80 exits 0" test $code -eq 0
  check "$cmd --json with bytes >= 0x80 is valid JSON" /usr/bin/python3 -m json.tool "$work/high.json"
done
check "status --json gives the health text" grep -q '"health":"Single HDD Present"' "$work/high.json"

# Monitoring a pulled disk (here at 3 s): the poll after detection (2.5 s) sees both disks; Timer2,
# switched on then, arms at 7.5 s and polls at 12.5 s, which sees HDD2 absent.
sed 's/"at": 20/"at": 3/' "$scenarios/disk-pulled.json" >"$work/pulled-early.json"
"$ctl" --virtual=$work/pulled-early.json monitor --for 15 --stats >"$work/monitor" 2>&1
code=$?
check "monitor exits 0 (and, in sanitizer builds, reports nothing)" test $code -eq 0
check "monitor sees HDD2 pulled" grep -q "Mirroring(RAID1), HDD1 present, HDD2 absent" "$work/monitor"
check "monitor ends cleanly" grep -q "stopped" "$work/monitor"

# Firmware: images made from the virtual flash itself (its own header, GUID and codes), then
# damaged one field at a time. A refused image never reaches the erase.
"$ctl" --virtual --drive 1 flash read 0 0x2000 -o "$work/fw.bin" >/dev/null
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
good = bytearray(open(w + "/fw.bin", "rb").read())
def save(name, data): open(w + "/" + name, "wb").write(data)
g = bytearray(good); g[140] ^= 1; save("fw-guid.bin", g)
p = bytearray(good); p[160] ^= 0xFF; save("fw-product.bin", p)
t = bytearray(good); t[149] ^= 0x03; save("fw-type.bin", t)
save("fw-big.bin", good + bytes(0x80000))
PY
"$ctl" --virtual --drive 1 firmware check "$work/fw.bin" >"$work/out" 2>"$work/err"
check "firmware check of a good image exits 0" test $? -eq 0
check "firmware check verdict" grep -qx "verdict:     the upgrade would go ahead" "$work/out"
for bad in guid:"Threr are GUID error in the firmware file." \
           product:"The firmware is not for this product." \
           type:"Message: Incorrect Firmware Type! SPI = 12, BIN = 11" \
           big:"Message: The firmware file is larger than this device's flash."; do
  name=${bad%%:*} text=${bad#*:}
  "$ctl" --virtual --drive 1 --trace firmware upgrade "$work/fw-$name.bin" --yes \
    >/dev/null 2>"$work/err"
  check "firmware upgrade refuses a wrong $name with exit 1" test $? -eq 1
  check "firmware upgrade names the wrong $name" grep -qF "$text" "$work/err"
  # Flash commands travel as command byte 0x23 (erase, LBA 512+0x23) and 0x25 (program).
  check "no erase or program for a wrong $name" \
    bash -c "! grep -qE '^READ10 (547|549) ' '$work/err'"
done
"$ctl" --virtual --drive 1 --trace firmware upgrade "$work/fw.bin" --yes --backup /dev/null \
  >/dev/null 2>"$work/err"
check "a backup onto a device is refused before anything is read or erased" \
  bash -c "grep -q 'backup: cannot write /dev/null' '$work/err' && ! grep -qE '^READ10 (547|549) ' '$work/err'"
"$ctl" --virtual --drive 1 firmware upgrade "$work/fw.bin" </dev/null >/dev/null 2>"$work/err"
check "firmware upgrade without --yes off a terminal exits 2" test $? -eq 2

# Ctrl-C while the flash is written is refused; the run completes. A 64 KiB flash keeps the
# backup short.
python3 - "$scenarios/disk-pulled.json" "$work/small-flash.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["events"] = []
for d in s["drives"]:
    if d["drive"] == 1: d["flash_size"] = 65536
json.dump(s, open(sys.argv[2], "w"))
PY
"$ctl" --virtual=$work/small-flash.json --drive 1 firmware upgrade "$work/fw.bin" --yes \
  --backup "$work/backup.bin" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do grep -q "Process 2 / 3" "$work/err" && break; sleep 0.05; done
kill -INT $pid
wait $pid
check "firmware upgrade survives Ctrl-C and succeeds" test $? -eq 0
check "Ctrl-C gets the waiting message" grep -qx "Firmware is upgrading, please wait a moment." "$work/err"
check "firmware upgrade success text" grep -q "^Firmware Upgrade Message: Firmware Upgrade 3/3 completed!" "$work/err"
check "backup holds the whole flash" test "$(stat -c %s "$work/backup.bin")" -eq 65536

# Scripts get one JSON object per line; device texts never reach the terminal raw.
printf '{"drives": [{"drive": 1, "kind": "enclosure", "product_name": "Box\\u001b]0;x\\u0007\\r\\nfake"}]}\n' \
  >"$work/hostile.json"
"$ctl" --virtual=$work/hostile.json monitor --for 2 --json >"$work/lines"
check "monitor --json gives JSON lines" python3 -c '
import json,sys; lines=[json.loads(l) for l in open(sys.argv[1])]
assert [l["event"] for l in lines][:2]==["started","detected"] and lines[-1]["event"]=="stopped", lines
assert lines[1]["devices"][0]["caption"].startswith("Box\x1b]0;x\x07\r\nfake"), lines[1]' "$work/lines"
"$ctl" --virtual=$work/hostile.json detect >"$work/out"
check "text output escapes control bytes" grep -qF 'Box\x1B]0;x\x07\x0D\x0Afake' "$work/out"
check "no raw escape reaches the terminal" test "$(tr -d -c '\033\r' <"$work/out" | wc -c)" -eq 0

# One-shot commands say which drive failed and how, and exit 1; an unread flash has no type.
cat >"$work/partial.json" <<'JSON'
{"drives": [{"drive": 1, "kind": "enclosure"}, {"drive": 2, "kind": "enclosure"}],
 "faults": [{"type": "withhold_reply", "drive": 1, "command": "0x17"},
            {"type": "wrong_status", "drive": 2, "command": 32}]}
JSON
"$ctl" --virtual=$work/partial.json detect >"$work/out" 2>"$work/err"; code=$?
check "detect with a failing drive exits 1" test $code -eq 1
check "detect names the failing drive" grep -qx "ririzuvctl: drive 1: no reply from the controller (F2)" "$work/err"
check "unread flash type is unknown" grep -q "drive 2, .*flash type unknown" "$work/out"
"$ctl" --virtual --drive 0 status >/dev/null 2>"$work/err"; code=$?
check "status of a named drive that does not answer exits 1" test $code -eq 1
check "status of a named drive says why" grep -qx "ririzuvctl: drive 0: no reply from the controller (F2)" "$work/err"

# Output that cannot be written is a failure, and a scenario must be a regular file.
"$ctl" --virtual status >/dev/full 2>"$work/err"; code=$?
check "full standard output exits 1" test $code -eq 1
check "full standard output says why" grep -q "No space left on device" "$work/err"
timeout 10 "$ctl" --virtual=/dev/zero detect >/dev/null 2>"$work/err"; code=$?
check "a device as scenario exits 2" test $code -eq 2
check "a device as scenario is refused" grep -q "not a regular file" "$work/err"
ln -s "$work/victim" "$work/planted.bin"
"$ctl" --virtual --drive 1 flash read 0 256 -o "$work/planted.bin" >/dev/null
check "flash read replaces a planted link, never follows it" test ! -e "$work/victim"
"$ctl" --virtual --drive 1 flash read 0 256 -o "$work/no/such/folder.bin" >/dev/null 2>"$work/err"
check "flash read checks the path first" grep -q "No such file or directory" "$work/err"
# The monitor keeps the day's event log in the virtual/ subfolder: banner once, information
# blocks, and the pulled disk with its port code running into the time stamp, all CR LF.
# A home of its own, so the other monitor runs above add no banners of their own.
RIRIZUV_HOME="$work/log-home" "$ctl" --virtual=$work/pulled-early.json monitor --for 20 >/dev/null 2>&1
check "monitor wrote the virtual log" test -d "$work/log-home/virtual"
log=$(ls "$work"/log-home/virtual/[0-9][0-9][0-9][0-9][0-9][0-9].log 2>/dev/null | head -1)
check "log file named yymmdd.log" test -n "$log"
check "log content" python3 - "$log" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
assert data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""), "not CR LF throughout"
lines = data.decode("latin-1").split("\r\n")[:-1]
assert lines[0] == "-" * 83, lines[0]
stamp = r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}"
assert sum(1 for l in lines if re.fullmatch("RIRI ZUV v0.50.11-4c_Backup has started from " + stamp, l)) == 1
assert "Device1 information :" in lines and "Device2 information :" in lines
assert any(re.fullmatch("D1 HDD2 was removed, FF" + stamp, l) for l in lines), lines
PY
RIRIZUV_HOME="$work/log-home" "$ctl" --virtual --json log >"$work/log.json"
check "log --json parses the time stamps" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
removed=[l for l in j["lines"] if l["text"].startswith("D1 HDD2 was removed")]
assert len(removed)==1 and "time" in removed[0], removed
assert "time" not in j["lines"][0], j["lines"][0]' "$work/log.json"
"$ctl" --virtual log --date 000101 >/dev/null 2>"$work/err"; code=$?
check "log of a day without a file exits 1" test $code -eq 1
"$ctl" --virtual log --date 1x0101 >/dev/null 2>&1; code=$?
check "log with a bad date exits 2" test $code -eq 2
# A day whose file could not be read has its lines in side files: they are printed after it.
mkdir -p "$work/side-home/virtual/261130.log"
printf 'side one\r\n' >"$work/side-home/virtual/261130-2.log"
printf 'side two\r\n' >"$work/side-home/virtual/261130-3.log"
RIRIZUV_HOME="$work/side-home" "$ctl" --virtual log --date 261130 >"$work/side" 2>"$work/side.err"
code=$?
check "log prints the side files of an unreadable day" test $code -eq 0 -a "$(cat "$work/side")" = "side one
side two"
check "log says which file it cannot read" grep -q "cannot read .*261130.log$" "$work/side.err"
RIRIZUV_HOME="$work/side-home" "$ctl" --virtual log --follow --date 261130 --for 0.5 >"$work/side.follow"
check "log --follow follows the side file the lines go to" test "$(cat "$work/side.follow")" = "side one"

# Following: lines another process writes show up as they come.
RIRIZUV_HOME="$work/log-home" "$ctl" --virtual log --follow --for 3 >"$work/follow" 2>&1 &
follower=$!
sleep 1
python3 - "$log" <<'PY'
import os, sys
data = open(sys.argv[1], "rb").read() + b"D1 HDD2 was inserted, 062026/12/01 00:00:00\r\n"
tmp = sys.argv[1] + ".tmp001"
open(tmp, "wb").write(data)
os.replace(tmp, sys.argv[1])
PY
wait $follower
check "log --follow exits 0" test $? -eq 0
check "log --follow shows the earlier lines" grep -q "Device1 information :" "$work/follow"
check "log --follow shows the new line" grep -q "D1 HDD2 was inserted, 06" "$work/follow"

report
