#!/bin/sh
# Runs a command on a private session bus with an unlocked keyring (password "pw") kept in a
# throw-away home, so the user's own keyring is never touched. The bus and the keyring daemon end
# with the command.
set -u
home=$(mktemp -d) || exit 1
# Set before the bus starts: a daemon the bus activates on its own sees the same home.
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then echo "keyring did not start" >&2; kill "$keyring"; exit 1; fi
    sleep 0.1
  done
  "$@"
  rc=$?
  kill "$keyring" 2>/dev/null
  wait "$keyring" 2>/dev/null
  exit "$rc"' sh "$@"
rc=$?
rm -rf "$home"
exit "$rc"
