#!/usr/bin/env bash
# The real desktop program under a virtual X display on the virtual enclosure: it shows the
# Status page (a screenshot is kept), a second copy leaves at once with code 0, and closing
# ends the process within a second.
set -u
ririzuv=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }

"$ririzuv" --virtual >"$work/first.log" 2>&1 &
pid=$!
sleep 4  # detection on the virtual set-up takes about 2.5 s of protocol waits
kill -0 $pid 2>/dev/null || fail "the program ended early: $(cat "$work/first.log")"
import -window root "$artifacts/desktop_status_page.png" || fail "no screenshot"
size=$(stat -c %s "$artifacts/desktop_status_page.png")
[ "$size" -gt 10000 ] || fail "the screenshot looks empty ($size bytes)"

start=$(date +%s%N)
timeout 5 "$ririzuv" --virtual >"$work/second.log" 2>&1
code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $code -eq 0 ] || fail "second copy exited with $code"
[ ! -s "$work/second.log" ] || fail "second copy printed: $(cat "$work/second.log")"
second_ms=$elapsed_ms
[ $second_ms -lt 2000 ] || fail "second copy took ${second_ms} ms"
kill -0 $pid 2>/dev/null || fail "the first copy ended when the second started"

start=$(date +%s%N)
kill -TERM $pid
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.02; done
kill -0 $pid 2>/dev/null && fail "still running 1 s after close"
wait $pid
code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $code -eq 0 ] || fail "exit code $code after close: $(cat "$work/first.log")"
echo "second copy: ${second_ms} ms to exit; closed in ${elapsed_ms} ms; screenshot $artifacts/desktop_status_page.png"
echo "1 passed, 0 failed"
