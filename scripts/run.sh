#!/usr/bin/env bash
# Installs what is missing, builds, and starts what exists of the system: the gateway when it is
# built (it starts and supervises the backends), otherwise the backend services themselves.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="$root/build"
if [[ -x "$build/core/gateway/ostrel-gateway" ]]; then
  # The gateway looks for its backends beside itself or on the search path.
  export PATH="$build/core/git-core:$build/core/diff-engine:$build/core/indexer:$build/core/search:$build/core/cred:$build/core/ai-engine:$PATH"
  exec "$build/core/gateway/ostrel-gateway"
fi
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT INT TERM
for bin in git-core/ostrel-git-core diff-engine/ostrel-diff-engine cred/ostrel-cred; do
  if [[ -x "$build/core/$bin" ]]; then
    "$build/core/$bin" & pids+=($!)
  fi
done
wait
