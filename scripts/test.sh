#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite; arguments go to ctest.
# --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer (any undefined behaviour
# fails the suite) into build-sanitize/ and runs the suites there; --clang does the same with clang
# (into build-sanitize-clang/); CC and CXX choose other compilers.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=""
clang=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) sanitize=1 ;;
    --clang) sanitize=1 clang=1 ;;
    *) break ;;
  esac
  shift
done

if [ -z "$sanitize" ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
  build=${BUILD_DIR:-$root/build}
else
  if [ -n "$clang" ]; then
    "$root/scripts/install-deps.sh" clang libclang-rt-14-dev
    export CC=${CC:-clang} CXX=${CXX:-clang++}
    build=${BUILD_DIR:-$root/build-sanitize-clang}
  else
    "$root/scripts/install-deps.sh"
    build=${BUILD_DIR:-$root/build-sanitize}
  fi
  flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  BUILD_DIR=$build "$root/scripts/build.sh"
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
fi
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@"
