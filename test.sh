#!/usr/bin/env bash
# Builds Dorvan 7 and runs every test through CTest, windows offscreen.
# In CI (CI=true) the logic libraries' tests run a second time under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
dorvan_install_packages
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

dorvan_build "$DORVAN_ROOT/build"
(cd "$DORVAN_ROOT/build" && ctest --output-on-failure --parallel "$jobs")

if [ "${CI:-}" = "true" ] || [ "${DORVAN_SANITIZE:-}" = "1" ]; then
    dorvan_build "$DORVAN_ROOT/build-sanitize" logic_tests -DDORVAN_SANITIZE=ON -DCMAKE_CXX_FLAGS_RELEASE=-O1
    (cd "$DORVAN_ROOT/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --parallel "$jobs" -L logic)
fi
