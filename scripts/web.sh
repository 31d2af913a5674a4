#!/usr/bin/env bash
# Builds the emulator for the browser into build-web/ and serves it on a local port.
#   scripts/web.sh [--build-only] [--port N]
# Installs what is missing first (Debian's emscripten, and adplug's source for Nuked OPL3, which
# the page's build compiles itself). The images of ../shared/roms, when that folder exists, are
# served under /shared-roms/ for the page's image=URL parameter.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-web"
build_only=0
port=8080
while [ $# -gt 0 ]; do
    case "$1" in
    --build-only) build_only=1 ;;
    --port) port="$2"; shift ;;
    --port=*) port="${1#--port=}" ;;
    *) echo "usage: scripts/web.sh [--build-only] [--port N]" >&2; exit 2 ;;
    esac
    shift
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
packages=(emscripten cmake ninja-build g++ python3 dpkg-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# Nuked OPL3 from the source of the same Debian release's adplug.
mkdir -p "$build"
adplug=$(ls -d "$build"/adplug/adplug-*/ 2>/dev/null | head -n 1 || true)
if [ -z "$adplug" ]; then
    if ! apt-get source --print-uris adplug >/dev/null 2>&1; then
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "adding Debian's source packages for $suite"
        printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$suite" | $sudo tee /etc/apt/sources.list.d/corvale-deb-src.sources >/dev/null
        $sudo apt-get update -qq
    fi
    rm -rf "$build/adplug"
    mkdir -p "$build/adplug"
    (cd "$build/adplug" && apt-get source -qq adplug >/dev/null 2>&1)
    adplug=$(ls -d "$build"/adplug/adplug-*/ | head -n 1)
fi

# The menu font, made by the native tool.
if [ ! -x "$build/make_charset" ] || [ "$top/tools/make_charset.cpp" -nt "$build/make_charset" ]; then
    g++ -O2 -std=c++20 -o "$build/make_charset" "$top/tools/make_charset.cpp"
fi
"$build/make_charset" "$top/assets/char_set.txt" "$build/char.set.new"
cmp -s "$build/char.set.new" "$build/char.set" 2>/dev/null || mv "$build/char.set.new" "$build/char.set"
rm -f "$build/char.set.new"

# Debian's emscripten runs its tools with Debian's Node modules (acorn); another node first on
# the path would not find them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [ ! -f "$build/build.ninja" ]; then
    emcmake cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCORVALE_ADPLUG_SOURCE="$adplug" -DCORVALE_CHARSET="$build/char.set" >/dev/null
fi
cmake --build "$build"
[ $build_only -eq 1 ] && exit 0

extra=()
[ -d "$top/../shared/roms" ] && extra=(--folder "/shared-roms/=$top/../shared/roms")
echo "open http://127.0.0.1:$port/ (Ctrl-C ends the server)"
exec python3 "$top/web/serve.py" "$build" --port "$port" "${extra[@]}"
