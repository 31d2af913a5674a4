#!/usr/bin/env bash
# Opens the window on virtual X screens of a few sizes, without --scale, and reads its size back
# from the X server: the largest picture scale up to 3 whose window fits the screen (1066 x 800
# at scale 3, 711 x 533 at 2, 355 x 266 at 1), and --scale as asked whatever the screen.
#   window_fits_screen.sh PROGRAM IMAGE
set -euo pipefail
program=$1
image=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# On one screen WxH: the program's window size ("WxH") with the given switches.
window_size() {
    local screen=$1; shift
    xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
        SDL_AUDIODRIVER=dummy "$0" "$@" --frames 2000 "'"$image"'" >/dev/null 2>&1 &
        pid=$!
        for _ in $(seq 100); do
            size=$(xwininfo -root -tree 2>/dev/null | sed -n "s/.*\"Corvale\": .*  \([0-9]*x[0-9]*\)+.*/\1/p")
            [ -n "$size" ] && break
            sleep 0.1
        done
        kill $pid 2>/dev/null; wait $pid 2>/dev/null
        echo "$size"' "$program" "$@"
}

check() {
    local screen=$1 expected=$2; shift 2
    local got
    got=$(window_size "$screen" "$@")
    [ "$got" = "$expected" ] || fail "screen $screen $*: window ${got:-not found}, expected $expected"
    echo "screen $screen $*: $got"
}

check 1920x1080 1066x800
check 1024x768 711x533
check 640x480 355x266
check 1024x768 1066x800 --scale 3
