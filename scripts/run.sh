#!/usr/bin/env bash
# Installs what is missing, builds the emulator and runs it. With no cartridge named it runs
# the project's own demo cartridge. Arguments go to the emulator unchanged.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target corvale
# An image is named when an argument ends in .sms, .gg, .sg, .sc or .zip (any case).
has_image=0
for a in "$@"; do
    lower=$(printf '%s' "$a" | tr '[:upper:]' '[:lower:]')
    case "$lower" in *.sms|*.gg|*.sg|*.sc|*.zip) has_image=1 ;; esac
done
if [ $has_image -eq 0 ]; then
    exec "$top/build/corvale" "$@" "$top/roms/demo.sms"
fi
exec "$top/build/corvale" "$@"
