#!/usr/bin/env bash
# Start-up, memory and command-channel benchmarks of the real program, side by side with the
# engine's floor (bench/startup/floor.cpp) and Debian's chromium --app, in one run under one Xvfb
# and one network namespace with loopback only. Prints `name: value` lines.
# BUILD_DIR names the build holding src/tavik and bench/startup/startup_floor (default build/bench).
# `run.sh growth [kinds [count]]` measures only what 10,000 (or count) commands of the kinds named
# (see memory.html) leave behind, in the program and on the bare channel.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-build/bench}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
export TAVIK_BINARY="$build/src/tavik"
export TAVIK_FLOOR_BINARY="$build/bench/startup/startup_floor"
if [ ! -x "$TAVIK_BINARY" ] || [ ! -x "$TAVIK_FLOOR_BINARY" ]; then
  echo "startup benchmark: build $TAVIK_BINARY and $TAVIK_FLOOR_BINARY first" >&2
  exit 0
fi
# Only the result lines reach standard output, and only the benchmark's own diagnostics and
# Python's failures standard error: helpers on the session bus talk on both.
export NO_AT_BRIDGE=1
status=0
"$root/tests/e2e/sandbox.sh" --host tavik.app -- /usr/bin/python3 "$here/measure.py" "$@" \
  2> >(grep --line-buffered -E '^(startup benchmark: |Traceback|  |[A-Za-z.]+(Error|Exception))' >&2) |
  grep --line-buffered -E '^[a-z_0-9]+: ' || status=$?
wait
exit "$status"
