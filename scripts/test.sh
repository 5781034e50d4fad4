#!/usr/bin/env bash
# Builds everything and runs every test: the core and plug-in suites, then the core's
# suite again under ThreadSanitizer (the memory slots and the bank are shared across threads).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$jobs" >> build.log 2>&1 || { tail -n 60 build.log; exit 1; }
ctest --test-dir build -j"$jobs" --output-on-failure

cmake -S . -B build-tsan -DTVINNE_SANITIZE=thread -DTVINNE_PLUGIN=OFF -DTVINNE_BENCH=OFF > build-tsan.log 2>&1 || { cat build-tsan.log; exit 1; }
cmake --build build-tsan -j"$jobs" --target tvinne_core_tests >> build-tsan.log 2>&1 || { tail -n 60 build-tsan.log; exit 1; }
ctest --test-dir build-tsan -j"$jobs" --output-on-failure
