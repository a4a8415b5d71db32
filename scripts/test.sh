#!/usr/bin/env bash
# Builds korvena and runs every test: bash scripts/test.sh
# Installs what the tests need first (Debian packages, the page's npm packages).
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test || exit 1
npm ci --no-audit --no-fund || exit 1
cmake -S . -B build -DKORVENA_BUILD_TESTS=ON || exit 1
cmake --build build -j"$(nproc)" || exit 1

passed=0 failed=0
suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "=== $name FAILED"; fi
}

suite "host: unit, bridge and window tests" bash -c 'cd build && ctest --output-on-failure --timeout 300'
suite "host: every host test under AddressSanitizer and UBSan" bash -c '
  cmake -S . -B build-asan -DKORVENA_BUILD_TESTS=ON -DKORVENA_SANITIZE=ON >/dev/null &&
  cmake --build build-asan -j"$(nproc)" &&
  GDK_DEBUG=gl-disable LSAN_OPTIONS=suppressions=$PWD/cmake/lsan-suppressions.txt \
    ctest --test-dir build-asan --output-on-failure --timeout 300'
suite "host: fuzz corpus replayed under the sanitizers" scripts/fuzz-replay.sh build-fuzz
suite "page: browser tests" npm test
suite "page: vendored files match their pinned packages" node scripts/vendor-page.mjs --check
suite "the tree is formatted" scripts/format.sh --check
suite "the host's sources pass clang-tidy" scripts/lint.sh
suite "desktop entry and metadata" scripts/check-packaging.sh
suite "Windows resources" scripts/check-windows-resources.sh
suite "Windows: korvena.exe and the core's tests under Wine" bash -c '
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKORVENA_HOST_TOOLS_DIR="$PWD/build/host" \
        -DKORVENA_BUILD_TESTS=ON >/dev/null &&
  cmake --build build-win -j"$(nproc)" &&
  ctest --test-dir build-win --output-on-failure --timeout 600'
suite "Debian package installs and starts" scripts/test-deb.sh build

echo "suites: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
