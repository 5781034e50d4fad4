#!/usr/bin/env bash
# Installs what playing needs, builds it, installs the LV2 bundle and shows it working: the
# plug-in, the headless player and the engine's benchmark, no tests (scripts/test.sh brings
# those and their packages). Without an argument the bundle goes to ~/.lv2 (where LV2 hosts look
# for a user's plug-ins); with a prefix, to PREFIX/lib/lv2 and the player to PREFIX/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
uri=https://quarnvik.se/lv2/TviD

scripts/deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVINNE_TESTS=OFF > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$jobs" --target tvinne_LV2 tvinne-host tvinne_bench >> build.log 2>&1 || { tail -n 60 build.log; exit 1; }

if [ $# -ge 1 ]; then
  cmake --install build --prefix "$1" >> build.log
  lv2dir="$1/lib/lv2"
else
  lv2dir="$HOME/.lv2"
  mkdir -p "$lv2dir"
  rm -rf "$lv2dir/TVINNE.lv2"
  cp -r build/tvinne_artefacts/RelWithDebInfo/LV2/TVINNE.lv2 "$lv2dir/"
fi
echo "Installed $lv2dir/TVINNE.lv2"

# What a host sees of the installed bundle (the system's LV2 specifications beside it).
export LV2_PATH="$lv2dir:/usr/lib/lv2"
lv2info "$uri" | sed -n '1,12p'

echo "Two bars of the installed plug-in at 120 BPM, the MIDI it sent:"
build/tvinne-host --uri "$uri" --bars 2 --bpm 120

# A short look; the program alone runs each benchmark for a second or two.
echo "The engine's benchmark at 48 kHz, how many times faster than real time:"
build/tvinne_bench --benchmark_min_time=0.2 2>/dev/null | sed '/^$/,$d'
