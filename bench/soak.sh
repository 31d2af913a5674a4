#!/usr/bin/env bash
# Soak: runs every cartridge image of ../shared/roms (and the demo) headless at full speed for
# an hour of emulated play each (180,000 frames at 50 a second), with random pad input, and
# prints each run's resident memory: after start-up, at the end, the peak, and the growth from
# the first to the last sample. Memory that grows with play shows as growth.
#   bench/soak.sh [MINUTES] [IMAGE ...]    (default: 60 emulated minutes, every image)
# Each image runs from a temporary copy, so no ".sav" is written beside the shared images.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
shift || true
exe="$top/build/corvale"
[ -x "$exe" ] || { echo "build the emulator first (cmake --build build)" >&2; exit 1; }
images=("$@")
if [ ${#images[@]} -eq 0 ]; then
    images=("$top/roms/demo.sms")
    while IFS= read -r f; do images+=("$f"); done < <(
        find "$top/../shared/roms" -type f \( -name '*.sms' -o -name '*.gg' \) | sort)
fi
frames=$((minutes * 60 * 50))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One press or hold of a pad key every 5 to 40 frames: the cursor keys, both buttons, and now
# and then the pause button.
random_keys() {
    local keys=(up down left right alt ctrl up down left right alt ctrl space)
    local frame=100 script=""
    RANDOM=$1
    while [ "$frame" -lt "$frames" ]; do
        local hold=$((1 + RANDOM % 30))
        script+="$frame-$((frame + hold)):${keys[RANDOM % ${#keys[@]}]} "
        frame=$((frame + hold + 5 + RANDOM % 10))
    done
    echo "$script"
}

rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || true; }
hwm_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status" 2>/dev/null || true; }

printf '%-44s %8s %9s %9s %9s %9s %8s\n' image seconds start_kb end_kb peak_kb growth_kb status
seed=1
for image in "${images[@]}"; do
    name=$(basename "$image")
    cp "$image" "$work/$name"
    random_keys $seed >"$work/keys.txt"
    seed=$((seed + 1))
    begin=$(date +%s)
    "$exe" --headless --frames "$frames" --keys "@$work/keys.txt" "$work/$name" \
        >"$work/out.txt" 2>&1 &
    pid=$!
    first="" last="" peak=0
    sleep 1 # start-up's speed measurement
    while kill -0 "$pid" 2>/dev/null; do
        now=$(rss_kb "$pid")
        hwm=$(hwm_kb "$pid")
        if [ -n "$now" ]; then
            [ -z "$first" ] && first=$now
            last=$now
        fi
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
        sleep 0.25
    done
    status=0
    wait "$pid" || status=$?
    seconds=$(($(date +%s) - begin))
    first=${first:-0} last=${last:-0}
    [ "$last" -gt "$peak" ] && peak=$last # the high-water mark may go unread as the process ends
    printf '%-44s %8s %9s %9s %9s %9s %8s\n' "${name:0:44}" "$seconds" "$first" "$last" \
        "$peak" "$((last - first))" "$status"
    rm -f "$work/$name" "$work/${name%.*}.sav"
done
