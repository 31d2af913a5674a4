#!/usr/bin/env bash
# Assembles a Master System program of the project's own with Debian's z80asm, checks its size
# and fills in the checksum of its "TMR SEGA" header (the header's 16 bytes end the image).
# Usage: tools/assemble_cartridge.sh SOURCE.asm OUTPUT SIZE [LISTING_FILE]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 SOURCE.asm OUTPUT SIZE [LISTING_FILE]" >&2; exit 2; }
source_file=$1 output=$2 size=$3
command -v z80asm >/dev/null || { echo "z80asm is missing (Debian package z80asm)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(-o "$work/image.bin")
if [ $# -gt 3 ]; then args+=("--list=$4"); fi
(cd "$(dirname "$source_file")" && z80asm "${args[@]}" "$(basename "$source_file")")

built=$(stat -c %s "$work/image.bin")
if [ "$built" -ne "$size" ]; then
    echo "the image is $built bytes, not $size" >&2
    exit 1
fi

# The header sits in the image's last 16 bytes: the 16-bit sum of every byte before it, stored
# little-endian at its offset 10.
header=$((size - 16))
sum=$(od -An -v -tu1 -N "$header" "$work/image.bin" |
      awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s % 65536 }')
printf "$(printf '\\%03o\\%03o' $((sum & 0xFF)) $((sum >> 8)))" |
    dd of="$work/image.bin" bs=1 seek=$((header + 10)) conv=notrunc status=none

mkdir -p "$(dirname "$output")"
cp "$work/image.bin" "$output"
printf '%s: %d bytes, checksum 0x%04X\n' "$output" "$size" "$sum"
