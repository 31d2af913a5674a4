#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed program from a folder that
# holds only a cartridge: it must find its font in share/corvale and open the help screen (F1)
# without a word about "char.set". Without the installed font it must say the font is missing.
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

mkdir "$work/play"
cp "$image" "$work/play/game.sms"
cd "$work/play"
run() { "$prefix/bin/corvale" --headless --frames 150 --keys "100:f1" game.sms 2>&1; }

out=$(run) || fail "the installed program ended with status $?: $out"
case $out in *"char.set not present"*|*"shorter than"*) fail "font not found: $out" ;; esac
case $out in *"Corvale V1.0 by the Corvale team"*) ;; *) fail "no closing line: $out" ;; esac

rm "$prefix/share/corvale/char.set"
out=$(run) || true
case $out in *"File char.set not present"*) ;; *) fail "a missing font went unnoticed: $out" ;; esac
echo "installed program found its font"
