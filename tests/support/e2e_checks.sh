# Sourced by the end-to-end scripts: `check NAME COMMAND...` counts COMMAND's success and names a
# failure; `report [PREFIX]` prints the closing "N passed, N failed" line ctest reads and returns
# non-zero when anything failed.
passed=0 failed=0
check() {  # check NAME CONDITION-COMMAND...
  local name=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
report() {
  echo "${1:+$1: }$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
