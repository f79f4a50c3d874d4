#!/usr/bin/env bash
# Installs what is missing, builds, and starts the system: the gateway, which starts and supervises
# the six backend services and serves its Unix socket in the run directory.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="$root/build"
# The gateway looks for its backends beside itself or on the search path.
export PATH="$build/core/git-core:$build/core/diff-engine:$build/core/indexer:$build/core/search:$build/core/cred:$build/core/ai-engine:$PATH"
exec "$build/core/gateway/ostrel-gateway"
