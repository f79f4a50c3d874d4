#!/bin/sh
# Runs a command on a private X display (Xvfb, 24-bit colour) with a window manager (openbox), so
# window tests see real maximising, closing and focus. Display and manager end with the command.
set -u
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
tries=0
until [ -s "$dir/display" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; kill "$xvfb" 2>/dev/null; rm -rf "$dir"; exit 1
  fi
  sleep 0.05
done
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
unset WAYLAND_DISPLAY
# WebKit's DMA-BUF renderer leaves a virtual display showing a stale frame once a process has
# opened and closed a view; the shared-memory path keeps captures current.
WEBKIT_DISABLE_DMABUF_RENDERER=1
export WEBKIT_DISABLE_DMABUF_RENDERER
# File dialogs are GTK's own in-process chooser, which keystrokes can drive, never a portal's.
GTK_USE_PORTAL=0
export GTK_USE_PORTAL
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
tries=0
until wmctrl -m >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ]; then echo "openbox did not start" >&2; cat "$dir/openbox.log" >&2; break; fi
  sleep 0.05
done
"$@"
rc=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$rc"
