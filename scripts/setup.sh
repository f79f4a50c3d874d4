#!/usr/bin/env bash
# Installs what building and testing Ostrel needs on Debian 12. Safe to run again:
# apt-get runs only when a package is missing, npm only where a lock file exists.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  libgit2-dev nlohmann-json3-dev libspdlog-dev libcurl4-openssl-dev libcpp-httplib-dev
  libssl-dev openssl uuid-dev libbrotli-dev libdtl-dev libicu-dev libhowardhinnant-date-dev
  libsecret-1-dev libsecret-tools gnome-keyring dbus gnupg inotify-tools pre-commit git-lfs openssh-client
  chromium fonts-liberation fonts-noto-color-emoji fonts-noto-core fonts-noto-cjk
  libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth openbox xdotool wmctrl x11-utils imagemagick brotli minisign
  nodejs npm python3 python3-protobuf ccache clang-format mold sqlite3 curl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from outside Debian's packages on some machines; a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  # Installing needs root: a user with sudo rights is asked through sudo, anyone else is told.
  as_root=()
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "setup: these packages are missing: ${missing[*]}" >&2
      echo "setup: installing them needs root; run this script as root, or install sudo and run it as a user with sudo rights" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The installs run side by side: each mostly waits on the network and the disk, and npm's cache is
# safe to share. Each one's output is printed whole once it ends; any failure fails the set-up.
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
dirs=()
pids=()
while IFS= read -r -d '' lock; do
  dir="$(dirname "$lock")"
  if [[ ! -d "$dir/node_modules" || "$lock" -nt "$dir/node_modules/.package-lock.json" ]]; then
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund) >"$logs/${#dirs[@]}" 2>&1 &
    pids+=($!)
    dirs+=("$dir")
  fi
done < <(find "$root" -name package-lock.json -not -path '*/node_modules/*' -print0)
failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "setup: npm ci in ${dirs[$i]#"$root"/}"
  cat "$logs/$i"
  if ((status)); then
    echo "setup: npm ci in ${dirs[$i]#"$root"/} failed ($status)" >&2
    failed=1
  fi
done
exit "$failed"
