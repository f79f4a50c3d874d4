#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system: the gateway, which starts and supervises
# the six backend services and serves its Unix socket in the run directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="$root/build"
# build/bin holds the eight programs side by side; the gateway finds its backends beside itself.
exec "$build/bin/ostrel-gateway"
