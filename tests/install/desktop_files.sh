#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks one of the files that give the program
# its place on the desktop with that file's own validator, and that the files agree with each
# other and with the program.
#   desktop_files.sh BUILD_DIR SOURCE_DIR entry|icon|metainfo|manual
set -euo pipefail
build=$1
source=$2
check=$3
id=org.corvale.corvale
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 is missing: run scripts/install-deps.sh"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share

case $check in
entry)
    need desktop-file-validate
    entry=$share/applications/$id.desktop
    [ -f "$entry" ] || fail "no share/applications/$id.desktop"
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate warns: $out"
    field() { sed -n "s/^$1=//p" "$entry"; }
    [ "$(field Exec)" = "corvale %f" ] || fail "Exec is $(field Exec)"
    [ -x "$prefix/bin/corvale" ] || fail "Exec names bin/corvale, which is not installed"
    [ "$(field Icon)" = "$id" ] || fail "Icon is $(field Icon)"
    # The window's class (X11) and application id (Wayland) are the executable's name, which
    # ties the window to this entry and its icon.
    [ "$(field StartupWMClass)" = corvale ] || fail "StartupWMClass is $(field StartupWMClass)"
    for type in application/x-sms-rom application/x-gamegear-rom application/zip; do
        case ";$(field MimeType)" in *";$type;"*) ;; *) fail "MimeType lacks $type" ;; esac
    done
    echo "desktop entry valid"
    ;;
icon)
    need identify
    svg=$share/icons/hicolor/scalable/apps/$id.svg
    [ -f "$svg" ] || fail "no scalable icon"
    for size in 16 24 32 48 64 128 256; do
        png=$share/icons/hicolor/${size}x$size/apps/$id.png
        [ -f "$png" ] || fail "no ${size}x$size icon"
        got=$(identify -format '%m %wx%h' "$png") || fail "unreadable icon $png"
        [ "$got" = "PNG ${size}x$size" ] || fail "${size}x$size icon is $got"
        # An icon is more than a transparent square: most of its middle is opaque.
        opaque=$(convert "$png" -gravity center -crop 50%x50%+0+0 -alpha extract \
                 -format '%[fx:mean]' info:)
        awk -v o="$opaque" 'BEGIN { exit !(o > 0.9) }' || fail "${size}x$size icon is empty"
    done
    echo "icons installed at every size"
    ;;
metainfo)
    need appstreamcli
    meta=$share/metainfo/$id.metainfo.xml
    [ -f "$meta" ] || fail "no share/metainfo/$id.metainfo.xml"
    out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $out"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$meta")
    [ -f "$share/applications/$launchable" ] || fail "launchable $launchable not installed"
    echo "metainfo valid"
    ;;
manual)
    need mandoc
    need lexgrog
    page=$share/man/man6/corvale.6.gz
    [ -f "$page" ] || fail "no share/man/man6/corvale.6.gz"
    out=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc lint: $out"
    out=$(man --warnings -l -Tutf8 "$page" 2>&1 >/dev/null) || fail "man: $out"
    [ -z "$out" ] || fail "man warns: $out"
    out=$(lexgrog "$page" 2>&1) || fail "lexgrog finds no NAME line: $out"
    # The page names every switch the program lists for /?, every front-end option of the
    # README, every function key and every key of corvale.ini that moves a control.
    text=$(mandoc -T ascii -O width=400 "$page" | col -b)
    has() { grep -qF -- "$1" <<<"$text" || fail "the manual page lacks $1"; }
    help=$(cd "$work" && "$prefix/bin/corvale" --headless /? 2>/dev/null) || true # ends with 1
    switches=$(sed -n 's:^\(/[a-z0-9?]*\).*:\1:p' <<<"$help")
    [ "$(wc -l <<<"$switches")" -ge 20 ] || fail "the program's help lists too few switches"
    for s in $switches; do has "$s"; done
    options=$(grep '^| `--' "$source/README.md" | grep -o '`--[a-z-]*' | tr -d '`')
    [ -n "$options" ] || fail "no options found in the README"
    for o in $options; do has "$o"; done
    for f in F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12; do has "$f "; done
    for k in player1up player1down player1left player1right player1button1 player1button2 \
             player2up player2down player2left player2right player2button1 player2button2 \
             pause reset romdir snapdir pcxdir; do
        has "$k"
    done
    echo "manual page valid and complete"
    ;;
*) fail "unknown check $check" ;;
esac
