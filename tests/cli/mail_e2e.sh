#!/usr/bin/env bash
# ririzuvctl mail as a user runs it: settings stored through `mail set`, the test mail
# delivered to a loopback SMTP server, a closed port failing within the time-out.
set -u
ctl=$1
server=$2
scenarios=$3
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
exec 3> >(/usr/bin/python3 "$server" --log "$work/exchange.log" >"$work/port")
trap 'exec 3>&-; rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/e2e_checks.sh"
for _ in $(seq 50); do [[ -s $work/port ]] && break; sleep 0.1; done
port=$(cat "$work/port")

"$ctl" mail test >/dev/null 2>"$work/err"
check "test mail refused without settings" test $? -eq 1
check "says why" grep -q "E-Mail setting isn't ready!" "$work/err"

for setting in "Port $port" "SMTP 127.0.0.1" "UserName Rack" "Addr rack@example.org" \
               "Security None" "TimeOut 2"; do
  "$ctl" mail set $setting || failed=$((failed + 1))
done
"$ctl" mail set TimeOut abc 2>/dev/null
check "time-out must be a number" test $? -eq 2
"$ctl" mail set Colour blue 2>/dev/null
check "unknown field refused" test $? -eq 2
"$ctl" mail set UserName $'Rack \xE9' 2>"$work/err"
check "a name that is not UTF-8 is refused, not stored altered" test $? -eq 2
check "says why" grep -q "UserName must be UTF-8 text" "$work/err"
"$ctl" mail recipients add $'\xFF@example.org' 2>/dev/null
check "an address that is not UTF-8 is refused" test $? -eq 2
echo "not-printed-pw" | "$ctl" mail set Password -
"$ctl" mail recipients add ops@example.org
"$ctl" mail recipients add no-at-sign 2>"$work/err"
check "address without @ refused" test $? -eq 2
check "formula error text" grep -qx "ririzuvctl: E-Mail Address formula error!" "$work/err"

"$ctl" mail show --json >"$work/show"
check "show json" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
assert j["Addr"]=="rack@example.org" and j["recipients"]==["ops@example.org"], j
assert j["Password"]=="set" and j["Auth"] is False, j' "$work/show"
check "password never printed" bash -c "! grep -q not-printed-pw '$work/show'"

"$ctl" mail test >"$work/out" 2>"$work/err"
check "test mail delivered" test $? -eq 0
check "success line" grep -qx "Send mail Success!" "$work/out"
check "server got it, to the sender only" python3 -c '
import json,sys
m=[json.loads(l) for l in open(sys.argv[1]) if "message" in l]
assert len(m)==1 and m[0]["rcpt"]==["rack@example.org"], m
assert "Subject: [RIRI ZUV v0.50.11-4c_Backup Message] Mail Test \r\n" in m[0]["message"], m' \
  "$work/exchange.log"

# The mailing family member watching a disk-pulled enclosure: one "Hard Disks Fail" mail.
python3 - "$scenarios/disk-pulled.json" "$work/pulled.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s["events"][0]["at"] = 4
json.dump(s, open(sys.argv[2], "w"))
PY
printf 'Disk failure\n' >"$XDG_CONFIG_HOME/ririzuv/EmailSubject Hard Disks Fail.txt"
# The monitor runs until the mail is there (or 60 s), then is interrupted as a user would.
"$ctl" --virtual="$work/pulled.json" --product-kind=0 monitor >"$work/monitor" 2>&1 &
monitor=$!
for _ in $(seq 600); do
  (($(grep -c '"message"' "$work/exchange.log") >= 2)) && grep -q "Send mail Success" "$work/monitor" &&
    break
  sleep 0.1
done
kill -INT $monitor
wait $monitor
check "monitor reports the mail" grep -q "mail: Send mail Success!" "$work/monitor"
check "one Hard Disks Fail mail to the recipients" python3 -c '
import json,sys
m=[json.loads(l) for l in open(sys.argv[1]) if "message" in l]
assert len(m)==2 and m[1]["rcpt"]==["ops@example.org"], m
text=m[1]["message"]
assert "Subject: [RIRI ZUV v0.50.11-4c_Backup Message] Disk failure\r\n" in text, text
body=text.split("\r\n\r\n",1)[1]
assert body.startswith("Device1 P1 Hard Disk Drive fail.\r\n"), body
assert "[System Information]" in body, body' "$work/exchange.log"

"$ctl" mail set Port 1
start=$(date +%s)
"$ctl" --json mail test >"$work/out" 2>"$work/err"
code=$?
check "closed port fails" test $code -eq 1
check "within the time-out" test $(( $(date +%s) - start )) -le 3
check "error in json" python3 -c '
import json,sys; j=json.load(open(sys.argv[1]))
assert j["delivered"] is False and "connect" in j["error"].lower(), j' "$work/out"

report "mail e2e"
