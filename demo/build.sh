#!/usr/bin/env bash
# Assembles the demo cartridge with Debian's z80asm and writes roms/demo.sms, with the
# checksum of the "TMR SEGA" header filled in. Usage: demo/build.sh [LISTING_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
exec "$top/tools/assemble_cartridge.sh" "$here/demo.asm" "$top/roms/demo.sms" 32768 "$@"
