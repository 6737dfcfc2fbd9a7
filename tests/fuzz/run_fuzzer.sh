#!/bin/sh
# Runs one libFuzzer target for a fixed time, starting from its seed corpus. What it finds goes to
# a scratch folder, so the seeds in the repository stay as they are. A crash, a leak, a hang or a
# broken invariant ends it non-zero, and the input that did it is kept in the scratch folder.
# usage: run_fuzzer.sh <fuzz binary> <seed folder> <scratch folder> <seconds>
set -eu
binary=$1 seeds=$2 scratch=$3 seconds=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
exec "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch/corpus" "$seeds"
