#!/usr/bin/env bash
# Installs what is missing, builds, and starts what exists of the system: the gateway once it and
# all six backends are built (it starts and supervises them, and refuses to run without any one
# of them), until then the backend services that exist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="$root/build"
backends=(git-core/ostrel-git-core diff-engine/ostrel-diff-engine indexer/ostrel-indexer search/ostrel-search
          cred/ostrel-cred ai-engine/ostrel-ai-engine)
all_built=true
for bin in "${backends[@]}"; do [[ -x "$build/core/$bin" ]] || all_built=false; done
if $all_built && [[ -x "$build/core/gateway/ostrel-gateway" ]]; then
  # The gateway looks for its backends beside itself or on the search path.
  export PATH="$build/core/git-core:$build/core/diff-engine:$build/core/indexer:$build/core/search:$build/core/cred:$build/core/ai-engine:$PATH"
  exec "$build/core/gateway/ostrel-gateway"
fi
pids=()
trap 'kill "${pids[@]}" 2>/dev/null' EXIT INT TERM
for bin in "${backends[@]}"; do
  if [[ -x "$build/core/$bin" ]]; then
    "$build/core/$bin" & pids+=($!)
  fi
done
wait
