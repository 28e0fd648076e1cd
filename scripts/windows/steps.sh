# Sourced by scripts/build-windows.sh: each step of the build says what it does and how long it
# took. `step NAME` ends the step before, if any, and begins the next; `finish_step` ends the last.
step_start=0
step_name=""

step() {
  finish_step
  step_name=$1
  step_start=$(date +%s%N)
  echo "== $step_name"
}

finish_step() {
  if [ "$step_start" != 0 ]; then
    local tenths=$((($(date +%s%N) - step_start) / 100000000))
    echo "== $step_name: $((tenths / 10)).$((tenths % 10)) s"
  fi
  step_start=0
}
