#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs each for a
# while from its seed corpus: scripts/fuzz.sh [SECONDS per target, default 30]
# [TARGET ...]. New inputs the fuzzer finds go to build/fuzz/corpus, never
# into the source tree; a crash leaves its input in build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(channel url updater pages archive download dropped)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANE_BUILD_FUZZ=ON \
  -DBRIVANE_BUILD_GTK=OFF -DBRIVANE_BUILD_TESTS=OFF -DBRIVANE_WERROR=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

rm -rf build/fuzz/findings
mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  echo "== fuzzing $target for ${seconds}s"
  log=build/fuzz/findings/$target.log
  # UBSan reports end the run as crashes do.
  status=0
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build/fuzz/shell/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$target-" \
    "$corpus" "shell/fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|artifact_prefix)' "$log" || true
  if ls "build/fuzz/findings/$target-"* >/dev/null 2>&1; then
    echo "fuzz: $target found a failing input: $(ls build/fuzz/findings/$target-*)" >&2
    exit 1
  fi
  # A run that ends early without a finding never fuzzed: the target could
  # not start or stopped on its own. That is a failure, not a pass.
  if ((status != 0)); then
    echo "fuzz: $target ended with status $status and no finding; its last lines ($log):" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
done
echo "fuzz: no finding in ${#targets[@]} targets"
