#!/usr/bin/env bash
# Runs every built benchmark; each prints its figures and ratios against a reference
# measured in the same run.
set -eu
build=$1
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
