#!/usr/bin/env bash
# Checks that every C++ source follows .clang-format and every page source the page's prettier
# settings, and names the files that do not; `scripts/check_format.sh --fix` rewrites them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -d '' cpp < <(git ls-files -z -- '*.cpp' '*.h' '*.cc' '*.hpp')
mapfile -d '' page < <(cd ui && git ls-files -z -- '*.ts' '*.tsx' '*.mjs' '*.js')
prettier="$root/ui/node_modules/.bin/prettier"

if [[ "${1:-}" == --fix ]]; then
  printf '%s\0' "${cpp[@]}" | xargs -0 -r -n 64 -P "$(nproc)" clang-format -i
  (cd ui && printf '%s\0' "${page[@]}" | xargs -0 -r "$prettier" --log-level warn --write)
  exit 0
fi

status=0
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! printf '%s\0' "${cpp[@]}" | xargs -0 -r -n 64 -P "$(nproc)" clang-format --dry-run --Werror 2>"$report"; then
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /'
  status=1
fi
(cd ui && printf '%s\0' "${page[@]}" | xargs -0 -r "$prettier" --log-level warn --check) || status=1
((status == 0)) || echo "format: scripts/check_format.sh --fix rewrites these files"
exit "$status"
