#!/usr/bin/env bash
# Builds Dorvan 7 (the program alone, no tests or benchmark) and starts it with the given arguments.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
dorvan_install_packages
dorvan_build "$DORVAN_ROOT/build" dorvan7
exec "$DORVAN_ROOT/build/app/dorvan7" "$@"
