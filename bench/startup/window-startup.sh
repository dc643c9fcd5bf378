#!/usr/bin/env bash
# Start-up of the window with the last estimate (100 positions) reopened,
# timed as a whole process against a bare Qt window of the same size showing
# a 100-row table, in the same run. Also counts the sync calls of that start
# (an unchanged start should make none).
#
#   cmake --preset bench && cmake --build --preset bench
#   bench/startup/window-startup.sh [BUILD_DIR]   (default build/bench)
#
# Needs python3; strace for the sync count. The windows run offscreen.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/bench}
app=$(realpath "$build/src/ruvo-smeta")
cli=$(realpath "$build/src/ruvo-smeta-cli")
bare=$(realpath "$build/bench/startup/ruvo_bench_bare_window")
make=$(realpath "$build/bench/scale/ruvo_make_estimate")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
mkdir -p "$work/w"
"$cli" --workdir "$work/w" init >/dev/null
"$make" 100 "$work/est100.sim" >/dev/null
# The first start opens the file; the measured ones start as a user's next
# day does, with the same file given.
"$app" --workdir "$work/w" --quit-after-show "$work/est100.sim"

# Alternating runs, so that the shared machine's load falls on both alike.
# Wall time and the CPU time of the process (user and system) both count:
# on a loaded machine the wall time also holds the waits for the others.
python3 - "$app --workdir $work/w --quit-after-show $work/est100.sim" "$bare" <<'PY'
import os, shlex, statistics, subprocess, sys, time
commands = sys.argv[1:]
wall = {c: [] for c in commands}
cpu = {c: [] for c in commands}
for run in range(22):
    for c in commands:
        t = time.perf_counter()
        child = subprocess.Popen(shlex.split(c), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - t
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{c} failed")
        if run >= 2:  # warm-up
            wall[c].append(elapsed)
            cpu[c].append(usage.ru_utime + usage.ru_stime)
a, b = (statistics.median(wall[c]) for c in commands)
ca, cb = (statistics.median(cpu[c]) for c in commands)
print(f"ruvo-smeta, 100 positions reopened: median {a * 1000:.0f} ms wall, {ca * 1000:.0f} ms CPU")
print(f"bare Qt window, 100-row table:      median {b * 1000:.0f} ms wall, {cb * 1000:.0f} ms CPU")
print(f"ratio {a / b:.2f} wall, {ca / cb:.2f} CPU")
PY

if command -v strace >/dev/null; then
  strace -f -c -o "$work/sync.txt" -e trace=fsync,fdatasync,sync_file_range,msync \
    "$app" --workdir "$work/w" --quit-after-show "$work/est100.sim" >/dev/null 2>&1
  calls=$(awk '$NF ~ /^(fsync|fdatasync|sync_file_range|msync)$/ {n += $4} END {print n + 0}' "$work/sync.txt")
  echo "sync calls of an unchanged start: $calls"
fi
