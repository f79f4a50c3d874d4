#!/usr/bin/env bash
# Installs what is missing, builds the web interface and the programs, and starts the desktop
# application, which launches the gateway (and through it the six backend services). Without a
# display the window opens on a virtual one (xvfb-run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
app="$root/build/ui/desktop/ostrel-app"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display; starting Ostrel on a virtual display (xvfb-run)" >&2
  # A virtual display has no GPU buffers to share: WebKit draws through shared memory there.
  WEBKIT_DISABLE_DMABUF_RENDERER=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app"
fi
exec "$app"
