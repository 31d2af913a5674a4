#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program from a folder that
# holds only a cartridge: it must find its font in share/corvale and open the help screen (F1)
# without a word about "char.set", and write its screen dump (F2) and snapshot (F6) into that
# folder. Without the installed font it must say the font is missing. The example corvale.ini is
# installed beside the font.
#   installed_program.sh BUILD_DIR IMAGE
set -euo pipefail
build=$1
image=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/corvale" ] || fail "no bin/corvale"
cmp -s "$prefix/share/corvale/char.set" "$build/char.set" || fail "share/corvale/char.set differs"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cmp -s "$prefix/share/corvale/corvale.ini" "$source_dir/assets/corvale.ini" ||
    fail "share/corvale/corvale.ini is not the example"

mkdir "$work/play"
cp "$image" "$work/play/game.sms"
cd "$work/play"
run() { "$prefix/bin/corvale" --headless --frames 150 --keys "100:f1" game.sms 2>&1; }

out=$(run) || fail "the installed program ended with status $?: $out"
case $out in *"char.set not present"*|*"shorter than"*) fail "font not found: $out" ;; esac
case $out in *"Corvale V1.0 by the Corvale team"*) ;; *) fail "no closing line: $out" ;; esac

# F2 and F6 with a typed name each, as a player saves: both files land in the player's folder.
saves="100:f2 110:s 112:h 114:o 116:t 130:return 200:f6 210:s 212:n 214:a 216:p 230:return"
out=$("$prefix/bin/corvale" --headless --frames 300 --keys "$saves" game.sms 2>&1) ||
    fail "the installed program ended with status $?: $out"
[ -s shot.pcx ] || fail "F2 wrote no shot.pcx in the current folder: $out"
[ -s snap.msd ] || fail "F6 wrote no snap.msd in the current folder: $out"
[ -z "$(find "$prefix" -name 'shot*' -o -name 'snap*')" ] || fail "a save went into the prefix"

rm "$prefix/share/corvale/char.set"
out=$(run) || true
case $out in *"File char.set not present"*) ;; *) fail "a missing font went unnoticed: $out" ;; esac
echo "installed program found its font and saved into the player's folder"
