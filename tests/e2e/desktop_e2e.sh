#!/usr/bin/env bash
# The real desktop program under a virtual X display on the virtual enclosure: once the first
# detection is shown, the Status page says what the enclosure holds (read from the form dump the
# program writes when asked; a screenshot is kept), a second copy says so and leaves at once
# with code 0, and a close request from the window manager ends the process. How long each
# takes is printed, not judged: a loaded machine must not fail it (bench/ measures speed); the
# limits below only tell a hang.
set -u
ririzuv=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }

RIRIZUV_FORM_DUMP=$work/form.txt "$ririzuv" --virtual >"$work/first.log" 2>&1 &
pid=$!
# Ready when the first Status page has been drawn: the program then writes the form dump.
for _ in $(seq 1 600); do [ -s "$work/form.txt" ] && break; kill -0 $pid 2>/dev/null || break; sleep 0.05; done
kill -0 $pid 2>/dev/null || fail "the program ended early: $(cat "$work/first.log")"
[ -s "$work/form.txt" ] || fail "no Status page drawn within 30 s"
shows() { grep -qP "^$1\tvisible\t$2\$" "$work/form.txt" || fail "$1 does not show '$2': $(grep "^$1	" "$work/form.txt")"; }
shows Label17 'Mirroring\(RAID1\)'
shows Label27 '931 GB'
shows Label51 'VD-2000 Virtual Disk'
shows Label52 'VD-2000 Virtual Disk'
shows Label18 'Normal'
sleep 0.3  # let the compositor-less server catch up with the last paint
import -window root "$artifacts/desktop_status_page.png" || fail "no screenshot"

start=$(date +%s%N)
timeout 20 "$ririzuv" --virtual >"$work/second.log" 2>&1
code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $code -eq 0 ] || fail "second copy exited with $code"
grep -q "^ririzuv: already running" "$work/second.log" || fail "second copy said: $(cat "$work/second.log")"
second_ms=$elapsed_ms
kill -0 $pid 2>/dev/null || fail "the first copy ended when the second started"
# The virtual window leaves the real enclosures' lock free for real runs.
flock -n "$XDG_RUNTIME_DIR/KV_GUI.lock" true || fail "the virtual window holds the real lock"

start=$(date +%s%N)
"$(dirname "$0")/close_window.py" "RIRI ZUV" || fail "could not ask the window to close"
for _ in $(seq 1 1000); do kill -0 $pid 2>/dev/null || break; sleep 0.02; done
kill -0 $pid 2>/dev/null && fail "still running 20 s after close"
wait $pid
code=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $code -eq 0 ] || fail "exit code $code after close: $(cat "$work/first.log")"
# A display that answers nowhere: one line and exit code 2, not Qt's abort.
DISPLAY=:77 QT_QPA_PLATFORM= "$ririzuv" --virtual >"$work/nodisplay.log" 2>&1
code=$?
[ $code -eq 2 ] || fail "a dead display gave exit code $code"
[ "$(wc -l <"$work/nodisplay.log")" -eq 1 ] || fail "a dead display printed: $(cat "$work/nodisplay.log")"
echo "second copy: ${second_ms} ms to exit; closed in ${elapsed_ms} ms; screenshot $artifacts/desktop_status_page.png"
echo "1 passed, 0 failed"
