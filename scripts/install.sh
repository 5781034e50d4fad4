#!/usr/bin/env bash
# Installs what the project needs, builds it and shows it working.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$jobs" >> build.log 2>&1 || { tail -n 60 build.log; exit 1; }
echo "Built. Benchmark of the engine (times faster than real time at 48 kHz):"
build/tvinne_bench --benchmark_min_time=0.2 2>/dev/null | grep -E 'realtime_x'
