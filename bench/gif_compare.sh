#!/bin/sh
# Side by side on two cores: the app's GIF encoder (vornika-gifenc) against
# ffmpeg's two-pass palette GIF (palettegen, then paletteuse with its default
# dithering) and ImageMagick's convert, on 30 real frames of the app at
# 1080x1920: her idle animation in camera mode, rendered by `vornika --script`
# at 0.1 s intervals. Prints time, PSNR (each GIF decoded back, against the
# frames) and size per encoder.
#
#   bench/gif_compare.sh [BUILD_DIR]     (default build/release)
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

# The frames: camera mode, her idle animation, one frame every 0.1 s (3 frames at 30 fps).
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
        echo "frames 2"
        printf 'screenshot %s/frames/f%02d.png\n' "$work" $i
        i=$((i + 1))
    done
} > "$work/frames.vks"
SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy \
    "$build/vornika" --headless --size 1080x1920 --data-dir "$work/data" --script "$work/frames.vks" >/dev/null 2>&1

count=$(ls "$work/frames" | wc -l)
[ "$count" = 30 ] || { echo "expected 30 frames, got $count" >&2; exit 1; }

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

t0=$(now)
taskset -c "$cores" "$build/vornika-gifenc" --threads 2 "$work/frames" "$work/vornika.gif" >/dev/null
t1=$(now)
taskset -c "$cores" ffmpeg -nostdin -v error -y -i "$work/frames/f%02d.png" -vf palettegen "$work/palette.png"
taskset -c "$cores" ffmpeg -nostdin -v error -y -framerate 10 -i "$work/frames/f%02d.png" -i "$work/palette.png" \
    -lavfi paletteuse "$work/ffmpeg.gif"
t2=$(now)
taskset -c "$cores" "$convert" -delay 10 -loop 0 "$work/frames/f*.png" "$work/convert.gif"
t3=$(now)

ours=$(seconds "$t0" "$t1")
ff=$(seconds "$t1" "$t2")
im=$(seconds "$t2" "$t3")
printf '%-28s %9s %9s %12s %10s\n' encoder "time (s)" "PSNR (dB)" "size (bytes)" "speed-up"
printf '%-28s %9s %9s %12s %10s\n' "vornika-gifenc" "$ours" "$(psnr "$work/vornika.gif")" \
    "$(stat -c %s "$work/vornika.gif")" "1.00"
printf '%-28s %9s %9s %12s %10s\n' "ffmpeg palettegen+paletteuse" "$ff" "$(psnr "$work/ffmpeg.gif")" \
    "$(stat -c %s "$work/ffmpeg.gif")" "$(echo "$ff / $ours" | bc -l | xargs printf '%.2f')"
printf '%-28s %9s %9s %12s %10s\n' "convert -delay 10 -loop 0" "$im" "$(psnr "$work/convert.gif")" \
    "$(stat -c %s "$work/convert.gif")" "$(echo "$im / $ours" | bc -l | xargs printf '%.2f')"
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp -r "$work"/frames "$work"/*.gif "$KEEP"/; fi
