#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when all are there.
#   scripts/deps.sh          what building, installing and showing the plug-in need
#   scripts/deps.sh --tests  that and the test rigs besides
set -euo pipefail

# The plug-in and its editor, the headless player and the engine's benchmark.
packages=(
  g++ cmake make pkg-config
  juce-modules-source lv2-dev liblilv-dev lilv-utils
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev
  libxrandr-dev libxcursor-dev
  libbenchmark-dev
)

# The tests alone: GoogleTest and the TTL tools; the editor drawn under Xvfb in DejaVu and
# driven with xdotool; jalv on a JACK server of the test's own; the MIDI file reader; the
# comma locale; clang with its sanitizer and fuzzer runtime. A musician's machine needs none.
testpackages=(
  googletest libgtest-dev serdi
  xvfb xauth fonts-dejavu-core x11-utils x11-apps xdotool
  jalv jackd2
  python3 python3-mido locales
  clang-14 libclang-rt-14-dev
)

case "${1:-}" in
  "") ;;
  --tests) packages+=("${testpackages[@]}") ;;
  *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
