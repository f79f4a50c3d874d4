#!/usr/bin/env bash
# Configures and builds everything into build/ (Release-with-debug-info, Ninja), and the web
# interface into ui/dist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The web interface first: the application embeds ui/dist. Its type check and its bundle each keep
# one core busy for most of a minute, and the C++ configure another; none needs the others, so they
# run side by side. The bundle is ready before the C++ build starts (the application's assets are
# made from it); the type check is awaited at the end, and a failure there still fails the build.
ui="$root/ui"
typecheck=""
bundle=""
stop_page_jobs() {
  [[ -n "$typecheck" ]] && kill "$typecheck" 2>/dev/null
  [[ -n "$bundle" ]] && kill "$bundle" 2>/dev/null
  return 0
}
trap stop_page_jobs EXIT
# Waits for one page job; its failure ends the build with its status.
await_page_job() {
  local pid="$1" what="$2" status=0
  wait "$pid" || status=$?
  if ((status)); then
    echo "build: the page's $what failed ($status)" >&2
    exit "$status"
  fi
}
if [[ -f "$ui/package-lock.json" ]]; then
  if [[ ! -d "$ui/node_modules" || "$ui/package-lock.json" -nt "$ui/node_modules/.package-lock.json" ]]; then
    (cd "$ui" && npm ci --ignore-scripts --no-audit --no-fund)
  fi
  (cd "$ui" && npm run --silent typecheck) &
  typecheck=$!
  # A configured feedback address reaches both the page and its policy (OSTREL_FEEDBACK_URL).
  (cd "$ui" && VITE_OSTREL_FEEDBACK_URL="${OSTREL_FEEDBACK_URL:-}" npx --no-install vite build) &
  bundle=$!
fi

cmake -S "$root" -B "$root/build" -G Ninja -DOSTREL_EXCLUDE="${OSTREL_EXCLUDE:-}" -DOSTREL_FEEDBACK_URL="${OSTREL_FEEDBACK_URL:-}" >/dev/null
if [[ -n "$bundle" ]]; then
  pid="$bundle"
  bundle=""
  await_page_job "$pid" "bundle"
fi
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the jobs (several trees built on one machine).
cmake --build "$root/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [[ -n "$typecheck" ]]; then
  pid="$typecheck"
  typecheck=""
  await_page_job "$pid" "type check"
fi
