#!/usr/bin/env bash
# Drawn frames of the real app, side by side for one or more builds, at
# 1080x1920 on the same cores: the title screen (the UI alone), the play
# screen in the default look, and the play screen in the heaviest look (the
# rows heaviest_look_bench picks). Each run draws 300 frames between two
# screenshots; the time is that of the 300 frames and the second screenshot
# (its read-back waits for every frame to be drawn), taken from the two
# files' modification times, so start-up and dressing are left out. The
# runs are interleaved: round by round, each build in turn. Peak RSS is the
# whole process's.
#
#   bench/frame_figures.sh [VORNIKA ...]      (default build/release/vornika)
#   CORES=4-7 ROUNDS=2 SIZE=1080x1920 FRAMES=300 bench/frame_figures.sh old/vornika new/vornika
#
# Each binary reads the content root it was built with.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$here/build/release/vornika"
for binary in "$@"; do [ -x "$binary" ] || { echo "frame_figures: no app at $binary" >&2; exit 2; }; done
cores=${CORES:-4-7}
rounds=${ROUNDS:-2}
size=${SIZE:-1080x1920}
frames=${FRAMES:-300}

work=$(mktemp -d /tmp/vornika-frame-figures-XXXXXX)
trap 'rm -rf "$work"' EXIT

play() {
    echo "frames 1"
    echo "message UserAgreeOK"
    echo "message LoginClose"
    echo "frames 1"
    echo "message PlayButton"
    echo "frames 5"
    echo "expect-state Play"
}
heaviest() {
    play
    for item in "hair 68" "onepiece 12" "hat 4" "glasses 17" "earring 27" "necklace 34" \
        "left_bracelet 42" "right_bracelet 52" "socks 308" "shoes 405" "bg 3"; do
        echo "item $item"
        echo "expect-equipped $item"
    done
}
measured() {
    echo "frames 10"
    echo "screenshot first.png"
    echo "frames $((frames - 1))"
    echo "screenshot last.png"
}
{ printf 'frames 1\nmessage UserAgreeOK\nmessage LoginClose\nframes 1\nexpect-state Title\n'; measured; } > "$work/title.vks"
{ play; measured; } > "$work/default.vks"
{ heaviest; measured; } > "$work/heaviest.vks"

scenes=${SCENES:-title default heaviest}
declare -A seconds rss
for ((round = 0; round < rounds; round++)); do
    for scene in $scenes; do
        for ((b = 1; b <= $#; b++)); do
            binary=${!b}
            data=$work/data-$b-$scene
            rm -rf "$data"
            SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M' -o "$work/time" \
                taskset -c "$cores" "$binary" --headless --size "$size" --data-dir "$data" \
                --script "$work/$scene.vks" >"$work/log" 2>&1 ||
                { echo "frame_figures: $binary failed on $scene" >&2; tail -5 "$work/log" >&2; exit 1; }
            t=$(echo "$(stat -c %.9Y "$data/last.png") - $(stat -c %.9Y "$data/first.png")" | bc -l)
            seconds[$b,$scene]="${seconds[$b,$scene]:-} $t"
            rss[$b,$scene]="${rss[$b,$scene]:-} $(tail -1 "$work/time")"
        done
    done
done

best() { tr ' ' '\n' | awk 'NF { if (n == 0 || $1 < m) m = $1; n++ } END { if (n) printf "%.2f", m; else print "-" }'; }
most() { tr ' ' '\n' | awk 'NF { if ($1 > m) m = $1; n++ } END { if (n) printf "%.0f", m / 1024; else print "-" }'; }
ratio() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else echo "$1 / $2" | bc -l | xargs printf '%.1f'; fi; }
echo "| build | title (s) | default look (s) | heaviest look (s) | default / title | heaviest / title | peak RSS (MiB): title, default, heaviest |"
echo "|---|---|---|---|---|---|---|"
for ((b = 1; b <= $#; b++)); do
    title=$(best <<<"${seconds[$b,title]:-}")
    default=$(best <<<"${seconds[$b,default]:-}")
    heavy=$(best <<<"${seconds[$b,heaviest]:-}")
    echo "| ${!b} | $title | $default | $heavy | $(ratio "$default" "$title") | $(ratio "$heavy" "$title") |" \
        "$(most <<<"${rss[$b,title]:-}"), $(most <<<"${rss[$b,default]:-}"), $(most <<<"${rss[$b,heaviest]:-}") |"
done
echo "($frames frames at $size each, fastest of $rounds interleaved rounds, on CPUs $cores;" \
    "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) CPUs)"
