#!/bin/sh
# Side by side on two cores: the app's GIF encoder (vornika-gifenc) against
# ffmpeg's two-pass palette GIF (palettegen, then paletteuse with its default
# dithering) and ImageMagick's convert, on 30 real frames of the app at
# 1080x1920 as a player's GIF has them: in camera mode with the camera
# orbiting her, so most of the picture changes from frame to frame (the
# share of changed pixels is printed). The frames are rendered by
# `vornika --script`. The encoders run REPEATS times (5), interleaved (each
# round in a turned order), so a load that comes and goes on the machine
# falls on all of them; the table shows each one's median and fastest run,
# PSNR (each GIF decoded back, against the frames) and size.
#
#   bench/gif_compare.sh [BUILD_DIR]     (default build/release)
#   REPEATS=N CORES=0,1 ORBIT=DX bench/gif_compare.sh
#
# ffmpeg and ImageMagick come from Debian; they are installed when missing.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
cores=${CORES:-0,1}
[ -x "$build/vornika" ] && [ -x "$build/vornika-gifenc" ] || {
    echo "build vornika and vornika-gifenc first (cmake --build --preset release)" >&2
    exit 1
}

apt_install() {
    if [ "$(id -u)" = 0 ]; then apt-get install -y "$@"; else sudo apt-get install -y "$@"; fi
}
command -v ffmpeg >/dev/null 2>&1 || apt_install ffmpeg
# Debian's convert, by its full path.
convert=/usr/bin/convert
compare=/usr/bin/compare
[ -x "$convert" ] && [ -x "$compare" ] || apt_install imagemagick

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/frames"

# The frames: camera mode, the camera orbiting her by a one-finger drag of
# ORBIT window pixels across the middle of the window before each shot.
orbit=${ORBIT:-90}
repeats=${REPEATS:-5}
{
    echo "frames 3"
    echo "message UserAgreeNO"
    echo "frames 1"
    echo "message PlayButton"
    echo "frames 45"
    echo "message CameraButton"
    echo "frames 15"
    i=0
    while [ $i -lt 30 ]; do
        echo "drag 540 900 $orbit 0"
        printf 'screenshot %s/frames/f%02d.png\n' "$work" $i
        i=$((i + 1))
    done
} > "$work/frames.vks"
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy \
    "$build/vornika" --headless --size 1080x1920 --data-dir "$work/data" --script "$work/frames.vks" >/dev/null 2>&1

count=$(ls "$work/frames" | wc -l)
[ "$count" = 30 ] || { echo "expected 30 frames, got $count" >&2; exit 1; }

# The share of pixels that change from one frame to the next (more than 2%
# of full scale in a channel), averaged over the 29 steps.
pixels=$((1080 * 1920))
changed=$(
    prev=
    for frame in "$work"/frames/f*.png; do
        if [ -n "$prev" ]; then
            { "$compare" -metric AE -fuzz 2% "$prev" "$frame" null: 2>&1 || true; echo; } | sed -n 's/^\([0-9.e+]*\).*/\1/p'
        fi
        prev=$frame
    done | awk -v n="$pixels" '{ total += $1; k++ } END { printf "%.0f", k ? 100 * total / (k * n) : 0 }')

now() { date +%s.%N; }
seconds() { echo "$2 - $1" | bc -l | xargs printf '%.3f'; }
psnr() {
    # Each GIF's frames as shown (coalesced), against the frame it came from:
    # the PSNR of the mean squared error over all frames.
    rm -rf "$work/decoded" && mkdir -p "$work/decoded"
    "$convert" "$1" -coalesce "$work/decoded/d%02d.png"
    for frame in "$work"/frames/f*.png; do
        i=${frame##*/f}
        # compare prints "MSE (MSE normalised to 0..1)", no newline, and exits 1 when the pictures differ.
        { "$compare" -metric MSE "$frame" "$work/decoded/d$i" null: 2>&1 || true; echo; } | sed -n 's/.*(\(.*\)).*/\1/p'
    done | awk '{ total += $1; n++ } END { if (n == 0 || total == 0) print "inf"; else printf "%.2f", 10 * log(n / total) / log(10) }'
}

encode_ours() {
    taskset -c "$cores" "$build/vornika-gifenc" --threads 2 "$work/frames" "$work/vornika.gif" >/dev/null
}
encode_ffmpeg() {
    taskset -c "$cores" ffmpeg -nostdin -v error -y -i "$work/frames/f%02d.png" -vf palettegen "$work/palette.png"
    taskset -c "$cores" ffmpeg -nostdin -v error -y -framerate 10 -i "$work/frames/f%02d.png" -i "$work/palette.png" \
        -lavfi paletteuse "$work/ffmpeg.gif"
}
encode_convert() {
    taskset -c "$cores" "$convert" -delay 10 -loop 0 "$work/frames/f*.png" "$work/convert.gif"
}

# Round r starts with the (r mod 3)th encoder: each takes each place in turn.
round=0
while [ $round -lt "$repeats" ]; do
    case $((round % 3)) in
        0) order="ours ffmpeg convert" ;;
        1) order="ffmpeg convert ours" ;;
        *) order="convert ours ffmpeg" ;;
    esac
    for name in $order; do
        t0=$(now)
        "encode_$name"
        t1=$(now)
        echo "$(seconds "$t0" "$t1")" >> "$work/times.$name"
    done
    round=$((round + 1))
done
median() { sort -n "$work/times.$1" | awk 'NF { v[n++] = $1 } END { print (n % 2) ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2 }' | xargs printf '%.3f'; }
fastest() { sort -n "$work/times.$1" | awk 'NF { print; exit }'; }

ours=$(median ours)
echo "30 frames at 1080x1920, the camera orbiting (${orbit} px a frame): ${changed}% of the pixels change per frame;" \
    "$repeats interleaved runs each on CPUs $cores"
printf '%-28s %11s %11s %9s %12s %10s\n' encoder "median (s)" "fastest (s)" "PSNR (dB)" "size (bytes)" "speed-up"
row() {  # label name gif
    printf '%-28s %11s %11s %9s %12s %10s\n' "$1" "$(median "$2")" "$(fastest "$2")" "$(psnr "$3")" \
        "$(stat -c %s "$3")" "$(echo "$(median "$2") / $ours" | bc -l | xargs printf '%.2f')"
}
row "vornika-gifenc" ours "$work/vornika.gif"
row "ffmpeg palettegen+paletteuse" ffmpeg "$work/ffmpeg.gif"
row "convert -delay 10 -loop 0" convert "$work/convert.gif"
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp -r "$work"/frames "$work"/*.gif "$KEEP"/; fi
