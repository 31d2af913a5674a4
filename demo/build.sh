#!/usr/bin/env bash
# Assembles the demo cartridge with Debian's z80asm and writes roms/demo.sms, with the
# checksum of the "TMR SEGA" header filled in. Usage: demo/build.sh [LISTING_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
command -v z80asm >/dev/null || { echo "z80asm is missing (Debian package z80asm)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(-o "$work/demo.bin")
if [ $# -gt 0 ]; then args+=("--list=$1"); fi
(cd "$here" && z80asm "${args[@]}" demo.asm)

size=$(stat -c %s "$work/demo.bin")
if [ "$size" -ne 32768 ]; then
    echo "the image is $size bytes, not 32768" >&2
    exit 1
fi

# 16-bit sum of the bytes 0x0000-0x7FEF, stored little-endian at 0x7FFA.
sum=$(od -An -v -tu1 -N $((0x7FF0)) "$work/demo.bin" |
      awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s % 65536 }')
printf "$(printf '\\%03o\\%03o' $((sum & 0xFF)) $((sum >> 8)))" |
    dd of="$work/demo.bin" bs=1 seek=$((0x7FFA)) conv=notrunc status=none

mkdir -p "$top/roms"
cp "$work/demo.bin" "$top/roms/demo.sms"
printf 'roms/demo.sms: 32768 bytes, checksum 0x%04X\n' "$sum"
