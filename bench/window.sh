#!/usr/bin/env bash
# What the window costs a player's machine: runs the emulator in its window on a virtual X
# server (no GPU, like a machine without one) with SDL's dummy audio driver, and prints its
# share of one core and its peak resident memory, the X server aside.
#   bench/window.sh [SECONDS] [emulator arguments]    (default: 20 s on the demo cartridge)
# The share is measured from the 5th second on, after start-up's speed measurement.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
shift || true
args=("$@")
[ ${#args[@]} -eq 0 ] && args=("$top/roms/demo.sms" /speed 100)
exe="$top/build/corvale"
[ -x "$exe" ] || { echo "build the emulator first (cmake --build build)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }

display=""
for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

DISPLAY=$display SDL_AUDIODRIVER=dummy "$exe" --bench "${args[@]}" >/tmp/corvale-window-bench.$$ 2>&1 &
pid=$!
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# SDL names its audio thread "SDLAudio..."
audio_ticks() {
    local sum=0
    for task in /proc/$pid/task/*; do
        case "$(cat "$task/comm")" in SDLAudio*) sum=$((sum + $(awk '{print $14 + $15}' "$task/stat"))) ;; esac
    done
    echo $sum
}
sleep 5
start=$(cpu_ticks)
audio_start=$(audio_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end=$(cpu_ticks)
audio_end=$(audio_ticks)
end_ns=$(date +%s%N)
peak_kb=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true
elapsed=$(awk -v a="$start_ns" -v b="$end_ns" 'BEGIN {print (b - a) / 1e9}')
awk -v s="$start" -v e="$end" -v t="$ticks" -v el="$elapsed" -v kb="$peak_kb" \
    'BEGIN {printf "cpu_share=%.1f%% of one core over %.1f s\npeak_rss=%.1f MB\n", 100 * (e - s) / t / el, el, kb / 1024}'
awk -v s="$audio_start" -v e="$audio_end" -v t="$ticks" -v el="$elapsed" \
    'BEGIN {printf "audio_thread_share=%.1f%% of one core\n", 100 * (e - s) / t / el}'
grep -E '^(fps|presented)=' /tmp/corvale-window-bench.$$ || true
rm -f /tmp/corvale-window-bench.$$
