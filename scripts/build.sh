#!/usr/bin/env bash
# Configures and builds everything into build/ (Release-with-debug-info, Ninja).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake -S "$root" -B "$root/build" -G Ninja -DOSTREL_EXCLUDE="${OSTREL_EXCLUDE:-}" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
