#!/bin/sh
# Runs a command on a private X display (Xvfb, 24-bit colour) with a window manager (openbox), so
# window tests see real maximising, closing and focus. Display and manager end with the command.
# On a busy machine a display server or its manager can end during its start (once, openbox could
# not open a display Xvfb had just named): each attempt starts both anew on a display of its own,
# and the command runs only once openbox manages the display.
set -u
dir=$(mktemp -d) || exit 1
xvfb=
wm=
stop_display() {
  kill "$wm" "$xvfb" 2>/dev/null
  wait "$wm" "$xvfb" 2>/dev/null
  wm=
  xvfb=
}

# Starts Xvfb and openbox; succeeds once openbox manages the display, fails when either ends first
# or does not come up within a minute.
start_display() {
  : >"$dir/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  tries=0
  until [ -s "$dir/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$xvfb" 2>/dev/null; then echo "Xvfb did not start" >"$dir/why"; return 1; fi
    sleep 0.05
  done
  DISPLAY=":$(head -n1 "$dir/display")"
  export DISPLAY
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wm=$!
  tries=0
  until wmctrl -m >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1200 ] || ! kill -0 "$wm" 2>/dev/null || ! kill -0 "$xvfb" 2>/dev/null; then
      echo "openbox did not start on $DISPLAY" >"$dir/why"
      return 1
    fi
    sleep 0.05
  done
}

unset WAYLAND_DISPLAY
# WebKit's DMA-BUF renderer leaves a virtual display showing a stale frame once a process has
# opened and closed a view; the shared-memory path keeps captures current.
WEBKIT_DISABLE_DMABUF_RENDERER=1
export WEBKIT_DISABLE_DMABUF_RENDERER
# File dialogs are GTK's own in-process chooser, which keystrokes can drive, never a portal's.
GTK_USE_PORTAL=0
export GTK_USE_PORTAL

attempt=1
until start_display; do
  stop_display
  if [ "$attempt" -ge 3 ]; then
    cat "$dir/why" >&2
    echo "Xvfb said:" >&2; cat "$dir/xvfb.log" >&2
    echo "openbox said:" >&2; cat "$dir/openbox.log" >&2 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  attempt=$((attempt + 1))
done
"$@"
rc=$?
stop_display
rm -rf "$dir"
exit "$rc"
