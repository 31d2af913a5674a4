#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(build-essential g++ cmake ninja-build pkg-config libsdl2-dev libadplug-dev
          zlib1g-dev libarchive-dev googletest libgtest-dev xvfb x11-utils imagemagick xdotool
          z80asm librsvg2-bin dpkg-dev desktop-file-utils appstream mandoc man-db
          libgme-dev) # libgme: the tests play the recorded VGM files with it
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
