#!/bin/sh
# The desktop a test of the application sees: a private keyring session (for the credential
# service), then a private X display with a window manager.
here=$(cd "$(dirname "$0")" && pwd)
exec sh "$here/../../../../core/cred/tests/with_keyring.sh" sh "$here/with_display.sh" "$@"
