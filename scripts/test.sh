#!/usr/bin/env bash
# Builds everything and runs every test: the core and plug-in suites (the editor's drawn under
# Xvfb); the core suite again under ThreadSanitizer (memory slots and the bank are shared across
# threads); the plug-in suites again under AddressSanitizer (lifecycle, leaks, bad input through
# the host); then a bounded libFuzzer run of the state restore under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh --tests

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

# The same folder as the install command's build, which leaves the tests out.
build build build.log -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVINNE_TESTS=ON
ctest --test-dir build -j"$jobs" --output-on-failure

build build-tsan build-tsan.log -DTVINNE_SANITIZE=thread -DTVINNE_PLUGIN=OFF -DTVINNE_BENCH=OFF -- tvinne_core_tests
ctest --test-dir build-tsan -j"$jobs" --output-on-failure

build build-asan build-asan.log -DTVINNE_SANITIZE=address -DTVINNE_BENCH=OFF -- \
  tvinne_plugin_tests tvinne_plugin_unit_tests tvinne_process_tests tvinne_editor_tests tvinne_ui_tests tvinne-host
# The allocation count wraps the C allocator itself, as AddressSanitizer does: it runs only above.
ctest --test-dir build-asan -j"$jobs" --output-on-failure -L plugin -E '^RealTime[.]'

build build-fuzz build-fuzz.log -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTVINNE_FUZZ=ON -DTVINNE_SANITIZE=address,undefined -DTVINNE_BENCH=OFF -- tvinne_state_fuzz
rm -rf build-fuzz/korpus build-fuzz/home build-fuzz/tmp
mkdir -p build-fuzz/korpus build-fuzz/home build-fuzz/tmp
cp tests/fuzz/korpus/* build-fuzz/korpus/
echo "Fuzzing the state restore for 100 s"
HOME="$PWD/build-fuzz/home" TMPDIR="$PWD/build-fuzz/tmp" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  build-fuzz/tvinne_state_fuzz -max_total_time=100 -timeout=2 -rss_limit_mb=4096 -max_len=262144 \
  -dict=tests/fuzz/tillstand.dict -artifact_prefix=build-fuzz/ build-fuzz/korpus 2> build-fuzz/fuzz.log \
  || { tail -n 60 build-fuzz/fuzz.log; exit 1; }
tail -n 2 build-fuzz/fuzz.log
