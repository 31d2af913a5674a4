#!/usr/bin/env bash
# Installs what is missing (clang and libFuzzer too), builds the fuzzers with clang under the
# address and undefined-behaviour sanitizers in build-fuzz, seeds their corpora and runs each
# for SECONDS (60 unless told). One line per fuzzer: executions, coverage, crashes. Exits
# non-zero when any fuzzer crashed, leaked or timed out; what it found is in
# build-fuzz/artifacts/<fuzzer>/.
#
#   scripts/fuzz.sh [SECONDS] [FUZZER...]   # FUZZER: cartridge snapshot config command_line
#                                           #         key_script machine (all when none named)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
fuzzers=(cartridge snapshot config command_line key_script machine)
[ $# -gt 0 ] && fuzzers=("$@")

# --- Packages --------------------------------------------------------------------------------------
"$top/scripts/install-deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# --- Build -----------------------------------------------------------------------------------------
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCORVALE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzzers

# --- Seed corpora ----------------------------------------------------------------------------------
# Seeds are added to what earlier runs found; nothing here is kept in git. The seeds are cut
# with head, whose early exit stops the writer before it: not a failure here.
set +o pipefail
roms="$top/../shared/roms"
corpus="$build/corpus"
images=()
if [ -d "$roms" ]; then
    while IFS= read -r f; do images+=("$f"); done < <(find "$roms" -type f \( -name '*.sms' -o -name '*.gg' \) | sort)
fi
images+=("$top/roms/demo.sms")
seed() { # seed FUZZER NAME: standard input becomes the seed (every fuzzer's, run or not)
    mkdir -p "$corpus/$1"
    cat >"$corpus/$1/seed-$2"
}
for f in "${images[@]}"; do
    name=$(basename "$f")
    game_gear=0
    case "$name" in *.gg | *.GG) game_gear=1 ;; esac
    # Images behind a 512-byte copier header start after it.
    skip=0
    [ $(($(stat -c %s "$f") % 16384)) -eq 512 ] && skip=512
    body() { tail -c +$((skip + 1)) "$f" | head -c "$1"; }
    # machine: the header (machine, settings, board, pads) and the first 1 to 4 pages.
    if [ $game_gear -eq 1 ]; then
        { printf '\001\000\000\000\000\000\000\000\000\000\000\000\000'; body 65536; } | seed machine "$name"
    else
        { printf '\000\000\000\000\000\000\000\000\000\000\000\000\000'; body 65536; } | seed machine "$name"
        { printf '\011\300\000\001\000\000\000\040\000\000\000\000\000'; body 32768; } | seed machine "$name-method2-pads"
        { printf '\000\000\003\000\000\000\000\000\000\000\000\000\000'; body 65536; } | seed machine "$name-codemasters"
        { printf '\000\000\004\000\000\000\000\000\000\000\000\000\000'; body 65536; } | seed machine "$name-korean"
        { printf '\000\000\005\000\000\000\000\000\000\000\000\000\000'; body 49152; } | seed machine "$name-no-mapper"
    fi
    { printf '\002\000\000\000\000\000\000\000\000\000\000\000\000'; body 16384; } | seed machine "$name-tms"
    # cartridge: two pages and a 16 KB battery file, contents from the image's first bytes.
    { printf '\000\002\000\000\000\100\000\000'; body 256; } | seed cartridge "$name"
    # snapshot: a valid file of the image's kind whose RAM and video memory are the image's
    # bytes, with the registers and paging as the bytes there fall.
    if [ $game_gear -eq 1 ]; then size=57566; else size=57534; fi
    { printf '%b' "\\00$game_gear"; printf 'V8E SNAP\000\000'; printf '%b' "\\00$game_gear"; body $((size - 11)); head -c $size /dev/zero; } |
        head -c $((size + 1)) | seed snapshot "$name"
done
for kind in 0 1; do
    if [ $kind -eq 1 ]; then size=57566; else size=57534; fi
    { printf '%b' "\\00$kind"; printf 'V8E SNAP\000\000'; printf '%b' "\\00$kind"; head -c $((size - 11)) /dev/zero; } |
        seed snapshot "zeros-$kind"
    { printf '%b' "\\00$kind"; printf 'V8E SNAP\000\000'; printf '%b' "\\00$kind"; head -c $((size - 11)) /dev/zero | tr '\0' '\377'; } |
        seed snapshot "ones-$kind"
done
# machine: the project's own SG-1000 cartridge, chosen from its name.
{ printf '\000\000\001\000\000\000\000\000\000\000\000\000\000'; cat "$top/tests/fixtures/sg1000/padpicture.sg"; } | seed machine sg1000-padpicture
printf '\001V8E SNAP\000' | seed snapshot short
# cartridge: no file content, a header, a short file, a folder for the battery file, long names.
printf '\000\001\000\000\000\000\000\000' | seed cartridge one-page
printf '\001\004\000\000\000\200\000\000\377' | seed cartridge header-two-banks
printf '\002\000\000\001\000\000\000\000' | seed cartridge short
printf '\004\001\000\000\000\000\000\000' | seed cartridge battery-folder
printf '\000\001\000\000\001\100\000\000\001\002' | seed cartridge battery-odd-length
printf '\150\001\000\000\000\100\000\017\001' | seed cartridge long-gg-name
printf '\010\377\000\000\000\000\000\000\001' | seed cartridge 300-pages-twice
# config: every key with a value, comments, blanks, DOS line ends, no final line end.
{
    printf '; corvale.ini\r\nromdir = /home/user/roms/\r\nsnapdir=C:\\SNAPS\r\npcxdir = pictures\n'
    printf 'opl3 = yes\nswapspeakers=no\nlightgun = YES\np2joy=yes\nbuttonswap=no\ncolourapprox=yes\n'
    printf 'fmsound = no\nadlibspeed = medium\nframeskip = 3\nlineintmode = 2\nfourbuttonpad = gravis\n'
    printf 'ggscreen = large\nborder = no\n262linemode = yes\nspritecollision = off\nslowdown = 20\n'
    printf 'language = japanese\ndetectjoystick = no\nsound = off\nspeed = 120\npause = p\n'
    printf 'reset = backspace\nplayer1up = up\nplayer1down = down\nplayer1left = left\nplayer1right = right\n'
    printf 'player1button1 = z\nplayer1button2 = x\nplayer2up = pageup\nplayer2down = pagedown\n'
    printf 'player2left = home\nplayer2right = end\nplayer2button1 = insert\nplayer2button2 = delete'
} | seed config all-keys
printf '   \t; comment\n=\nkey\n = value\nframeskip=\nspeed = -5\nlineintmode = 99\x00trailing\n' | seed config odd-lines
head -c 700 /dev/zero | tr '\0' 'a' | { cat; printf ' = yes\nromdir = '; head -c 250 /dev/zero | tr '\0' 'd'; } | seed config long-lines
# command_line: switches with and without numbers, images, front-end options, help.
printf '/speed\000120\000/frame\0002\000/li\0001\000-QUIET\000/jap\000a.sms' | seed command_line switches
printf -- '--headless\000--frames=10\000--keys\0001:f1\000/ggbig\000b.gg\000a.sms\000/delay' | seed command_line host-options
printf '/nofm\000/nojoy\000/ggpad\000/4bpad\000/p2joy\000/bswap\000/approx\000/noborder\000/262\000/opl2\000/opl3s\000/opl3vs\000/swapspk\000/mono\000/lightgun\000/flip\000/top\000300' | seed command_line plain-switches
printf 'a.sms\000/?' | seed command_line help
printf 'x/../a.SMS\000notes.txt\000/missing.gg\000-' | seed command_line names
# key_script: given inline and from a file.
printf '\0000:up 1-5:right,10:f1+ 12:f1- 3:, 4:escape' | seed key_script inline
printf '\001100:space\n200:a\r\n300-400:pagedown\t5:=' | seed key_script file
printf '\0009999999999999:up 1-0:down x:y :' | seed key_script bad

set -o pipefail

# --- Run -------------------------------------------------------------------------------------------
# Files the fuzzers write go to memory when it can hold them.
tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm
max_len() {
    case "$1" in
    snapshot) echo 57600 ;;
    machine) echo 65548 ;;
    command_line) echo 1024 ;;
    *) echo 4096 ;;
    esac
}
failed=0
summary=()
for t in "${fuzzers[@]}"; do
    artifacts="$build/artifacts/$t"
    log="$build/logs/$t.log"
    mkdir -p "$artifacts" "$build/logs"
    before=$(find "$artifacts" -type f | wc -l)
    echo "fuzzing $t for $seconds s (log: build-fuzz/logs/$t.log)"
    status=0
    TMPDIR="$tmp" "$build/fuzz_$t" "$corpus/$t" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 -close_fd_mask=1 \
        -max_len="$(max_len "$t")" -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    cov=$(grep -a -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 | tr -d ':')
    found=$(($(find "$artifacts" -type f | wc -l) - before))
    line=$(printf '%-13s executions %-10s (%6s/s)  %-18s crashes %s' "$t" "${runs:-?}" "${rate:-?}" "${cov:-cov ?}" "$found")
    if [ $status -ne 0 ] || [ $found -ne 0 ]; then
        failed=1
        line="$line  FAILED (status $status): $(grep -a -m1 -E '^==[0-9]+==ERROR|^SUMMARY|ALARM|out-of-memory' "$log" || true)"
    fi
    summary+=("$line")
done
echo
printf '%s\n' "${summary[@]}"
exit $failed
