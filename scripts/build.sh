#!/usr/bin/env bash
# Configures and builds everything into build/ (Release-with-debug-info, Ninja), and the web
# interface into ui/dist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The web interface first: the application embeds ui/dist.
ui="$root/ui"
if [[ -f "$ui/package-lock.json" ]]; then
  if [[ ! -d "$ui/node_modules" || "$ui/package-lock.json" -nt "$ui/node_modules/.package-lock.json" ]]; then
    (cd "$ui" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
  # A configured feedback address reaches both the page and its policy (OSTREL_FEEDBACK_URL).
  (cd "$ui" && VITE_OSTREL_FEEDBACK_URL="${OSTREL_FEEDBACK_URL:-}" npm run --silent build)
fi

cmake -S "$root" -B "$root/build" -G Ninja -DOSTREL_EXCLUDE="${OSTREL_EXCLUDE:-}" -DOSTREL_FEEDBACK_URL="${OSTREL_FEEDBACK_URL:-}" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
