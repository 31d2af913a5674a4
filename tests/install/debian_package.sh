#!/usr/bin/env bash
# Builds the Debian package with cpack, installs it into this machine with dpkg, plays the
# installed program from a player's folder holding two cartridges (F2 and F6 must write there,
# F5 must list it), removes the package and checks the player's files are still there and the
# package's are gone. Needs root and dpkg; skips (77) without them, and when the package or any
# of its files is already on the machine, which it leaves as it found it.
#   debian_package.sh BUILD_DIR IMAGE
set -euo pipefail
build=$1
image=$2
SKIP=77
skip() { echo "SKIP: $*"; exit $SKIP; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-deb dpkg-query dpkg-shlibdeps cpack; do
    command -v $tool >/dev/null || skip "$tool is missing"
done
installed() { dpkg-query -W -f='${Status}' corvale 2>/dev/null | grep -q 'ok installed'; }
installed && skip "a corvale package is installed already"

work=$(mktemp -d)
ours=0            # 1 once this test has installed the package
strays=()         # files the program may wrongly write into the installed bin/ folder
cleanup() {
    # Purge, not remove: it also clears a package that failed half way through dpkg -i.
    [ $ours -eq 1 ] && dpkg --purge corvale >/dev/null 2>&1
    for f in "${strays[@]}"; do rm -f "$f"; done
    rm -rf "$work"
}
trap cleanup EXIT

# dpkg waits for no one: another installation holding its lock makes it fail at once.
dpkg_retry() {
    local out
    for _ in $(seq 60); do
        out=$(dpkg "$@" 2>&1) && return 0
        grep -q 'lock' <<<"$out" || { echo "$out" >&2; return 1; }
        sleep 5
    done
    echo "$out" >&2
    return 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null
deb=$(ls "$work"/pkg/corvale_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libadplug zlib1g libstdc++6 libc6; do
    case $depends in *"$lib"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for f in $files; do [ -e "$f" ] && skip "$f is on this machine already"; done
for name in shot.pcx snap.msd; do
    [ -e "/usr/bin/$name" ] && skip "/usr/bin/$name is on this machine already"
    strays+=("/usr/bin/$name")
done

ours=1
dpkg_retry -i "$deb" || fail "dpkg -i failed"
installed || fail "dpkg does not list corvale as installed"
for f in $files; do [ -e "$f" ] || fail "$f not installed"; done
if command -v man >/dev/null; then
    [ "$(man -w corvale 2>&1)" = /usr/share/man/man6/corvale.6.gz ] || fail "man finds no corvale(6)"
fi

# The player's folder: the demo and a cartridge that writes 0x5A into its battery RAM.
play=$work/play
mkdir "$play"
cp "$image" "$play/game.sms"
printf '\xF3\x3E\x08\x32\xFC\xFF\x3E\x5A\x32\x00\x80\x18\xFE' >"$play/other.sms"
truncate -s 16384 "$play/other.sms"
# F2 saves the screen as "shot", F6 a snapshot as "snap", F5 chooses the file that begins with
# "o": only a browser showing the player's folder finds other.sms, whose battery RAM then
# lands in other.sav at the end.
keys="100:f2 110:s 111:h 112:o 113:t 114:return 200:f6 210:s 211:n 212:a 213:p 214:return"
keys="$keys 300:f5 310:o 320:return"
out=$(cd "$play" && /usr/bin/corvale --headless --frames 500 --keys "$keys" game.sms 2>&1) ||
    fail "the installed program ended with status $?: $out"
case $out in *"Corvale V1.0 by the Corvale team"*) ;; *) fail "no closing line: $out" ;; esac

problems=()
[ -s "$play/shot.pcx" ] || problems+=("F2 did not write shot.pcx in the player's folder")
[ -s "$play/snap.msd" ] || problems+=("F6 did not write snap.msd in the player's folder")
if [ "$(head -c 1 "$play/other.sav" 2>/dev/null | od -An -tx1 | tr -d ' ')" != 5a ]; then
    problems+=("F5 did not show the player's folder: other.sms was not chosen")
fi

before=$(cd "$play" && sha256sum -- *)
dpkg_retry -r corvale || fail "dpkg -r failed"
installed && fail "corvale still installed after dpkg -r"
for f in $files; do [ -e "$f" ] && fail "$f left behind by dpkg -r"; done
after=$(cd "$play" && sha256sum -- *)
[ "$before" = "$after" ] || fail "removing the package changed the player's files: $after"

[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
echo "package installed, played in the player's folder and removed"
