#!/usr/bin/env bash
# Builds everything and runs every test: the core and plug-in suites; the core suite again
# under ThreadSanitizer (memory slots and the bank are shared across threads); the plug-in
# suites again under AddressSanitizer (lifecycle, leaks, bad input through the host).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh

build() { # dir log cmake-args... -- targets...
  local dir=$1 log=$2; shift 2
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S . -B "$dir" "${args[@]}" > "$log" 2>&1 || { cat "$log"; exit 1; }
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j"$jobs" --target "${targets[@]}" >> "$log" 2>&1 || { tail -n 80 "$log"; exit 1; }
  else
    cmake --build "$dir" -j"$jobs" >> "$log" 2>&1 || { tail -n 80 "$log"; exit 1; }
  fi
}

build build build.log -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build -j"$jobs" --output-on-failure

build build-tsan build-tsan.log -DTVINNE_SANITIZE=thread -DTVINNE_PLUGIN=OFF -DTVINNE_BENCH=OFF -- tvinne_core_tests
ctest --test-dir build-tsan -j"$jobs" --output-on-failure

build build-asan build-asan.log -DTVINNE_SANITIZE=address -DTVINNE_BENCH=OFF -- tvinne_plugin_tests tvinne_plugin_unit_tests tvinne-host
ctest --test-dir build-asan -j"$jobs" --output-on-failure -L plugin
