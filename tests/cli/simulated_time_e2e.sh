#!/usr/bin/env bash
# `monitor --simulated-time` sends the controllers the same commands as a real-time run of the
# same scenario, only without waiting: both runs go side by side and their traces are compared.
#
# What real-time scheduling makes vary, and only that, is normalised away: a reply poll is a
# separator read (LBA 24575) and a read of the reply sector (LBA 17), repeated until the reply
# comes or the 3-second limit ends. How many polls fit into 3 s depends on how long each read
# takes, so separator reads are dropped and runs of identical lines collapsed to one.
set -u
ctl=$1
scenario=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../support/e2e_checks.sh"

RIRIZUV_HOME="$work/sim" "$ctl" --virtual="$scenario" --simulated-time --trace monitor --for 25 \
  >"$work/sim.out" 2>"$work/sim.trace" &
sim=$!
RIRIZUV_HOME="$work/real" "$ctl" --virtual="$scenario" --trace monitor --for 25 \
  >"$work/real.out" 2>"$work/real.trace"
real_code=$?
wait $sim
sim_code=$?
check "real-time run exits 0" test $real_code -eq 0
check "simulated run exits 0" test $sim_code -eq 0

normalise() { grep -v '^READ10 24575 1 ok$' "$1" | uniq; }
normalise "$work/sim.trace" >"$work/sim.norm"
normalise "$work/real.trace" >"$work/real.norm"
check "the trace has the detection and the polls" test "$(wc -l <"$work/sim.norm")" -gt 500
check "identical commands in both modes" diff -q "$work/sim.norm" "$work/real.norm"
diff "$work/sim.norm" "$work/real.norm" | head -20

# The same events are reported, at simulated times instead of real ones.
untimed() { sed 's/^\[[ 0-9.]*s\] //' "$1" | grep -v '^longest'; }
check "same monitor output" diff <(untimed "$work/sim.out") <(untimed "$work/real.out")
check "the pull is seen" grep -q "HDD2 absent" "$work/sim.out"
check "the run ends at the simulated end" grep -q '^\[  25.0s\] stopped' "$work/sim.out"
check "the event log was written" test -s "$(ls "$work"/sim/virtual/*.log 2>/dev/null | head -1)"

# 25 s of simulated monitoring take a small part of that in wall time (not a timing test: a
# machine slower by a factor of ten still passes).
start=$(date +%s%N)
RIRIZUV_HOME="$work/sim2" "$ctl" --virtual="$scenario" --simulated-time monitor --for 25 \
  >/dev/null 2>&1
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "simulated monitor --for 25: ${elapsed_ms} ms wall"
check "simulated time does not wait" test $elapsed_ms -lt 10000

"$ctl" --simulated-time monitor --for 1 >/dev/null 2>"$work/err"
check "--simulated-time without --virtual exits 2" test $? -eq 2
check "and says why" grep -q "needs --virtual" "$work/err"
"$ctl" --virtual --simulated-time --product-kind=0 monitor --for 1 >/dev/null 2>"$work/err"
check "--simulated-time refuses the mailing monitor" test $? -eq 2

report
