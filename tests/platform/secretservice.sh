#!/bin/sh
# Runs a command against a Secret Service of its own: a private session bus and an
# unlocked gnome-keyring in a throw-away home, holding the balldontlie API key the way
# `secret-tool store` writes it (with a trailing line break). The command runs with
# QUENZO_TEST_SECRET_SERVICE=1 so tests that need the service know it is there.
set -eu

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"

status=0
HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
XDG_RUNTIME_DIR="$home/run" dbus-run-session -- sh -c '
    set -eu
    # An empty password (the newline ends it) creates and unlocks the login keyring.
    echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    printf "bdl-test-key\n" | secret-tool store --label="balldontlie API key" \
        service app.quenzo.Quenzo.balldontlie account api-key
    QUENZO_TEST_SECRET_SERVICE=1 "$@"' sh "$@" || status=$?
exit "$status"
