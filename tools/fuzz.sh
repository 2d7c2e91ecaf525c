#!/usr/bin/env bash
# Builds the host's libFuzzer targets with clang (sanitizers on) into host/build-fuzz
# and runs each for a bounded time. Any finding stops the run with a non-zero exit
# and leaves the crashing input in host/build-fuzz/.
#   QUORVEL_FUZZ_SECONDS  seconds per target (default 30)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
host="$root/host"
out="$host/build-fuzz"
seconds="${QUORVEL_FUZZ_SECONDS:-30}"
cxx="${QUORVEL_FUZZ_CXX:-clang++}"
command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found (tools/setup.sh installs clang)"; exit 1; }
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$host/src")

# path_guard_fuzz: validate_path never accepts anything outside the workspace;
# sanitize_filename never answers an empty name or a forbidden character.
echo "==> Building path_guard_fuzz"
"$cxx" "${flags[@]}" -o "$out/path_guard_fuzz" \
  "$host/src/fuzz/path_guard_fuzz.cpp" "$host/src/commands/path_guard.cpp" "$host/src/commands/utf8.cpp"
corpus="$out/corpus/path_guard"
mkdir -p "$corpus"
cp -n "$host/src/fuzz/corpus/path_guard/"* "$corpus/" 2>/dev/null || true
echo "==> Running path_guard_fuzz for ${seconds}s"
cd "$out"
# The target builds its sandbox under TMPDIR; a run stopped by a finding leaves it here.
rm -rf "$out/tmp" && mkdir -p "$out/tmp"
status=0
TMPDIR="$out/tmp" ./path_guard_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/" "$corpus" >"$out/path_guard_fuzz.log" 2>&1 || status=$?
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|VIOLATION|  (input|detail)|SUMMARY|artifact_prefix|Test unit written)' \
  "$out/path_guard_fuzz.log" || true
if [ "$status" -ne 0 ]; then
  echo "fuzz: path_guard_fuzz failed (exit $status); full log: $out/path_guard_fuzz.log"
  exit "$status"
fi
echo "fuzz: path_guard_fuzz ok"
