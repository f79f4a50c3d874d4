#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cd "$root/build"
# Two entries per core: the browser entries, which are most of the run, mostly wait on their stack
# and the page (one took 147 s on eleven cores with 47 CPU-seconds), so one per core leaves the
# cores idle for much of the run.
ctest --output-on-failure -j "$(($(nproc) * 2))" "$@"
