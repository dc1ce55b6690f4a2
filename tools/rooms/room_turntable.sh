#!/bin/sh
# Every room at 8 orbit angles at the whole-body preset, standing and in the
# chair pose, as screenshots from the built app: OUT/<room>_<pose>_<yaw>.png.
#   tools/rooms/room_turntable.sh build/debug/vornika OUT [ROOM...]
# Rooms are background indices (0-9 when none are given).
set -eu
app=${1:?usage: room_turntable.sh VORNIKA OUT [ROOM...]}
out=${2:?usage: room_turntable.sh VORNIKA OUT [ROOM...]}
shift 2
rooms=${*:-0 1 2 3 4 5 6 7 8 9}
mkdir -p "$out"
script="$out/turntable.vks"
{
    echo "frames 1"
    echo "message UserAgreeOK"
    echo "message LoginClose"
    echo "frames 1"
    echo "message PlayButton"
    echo "frames 5"
    for room in $rooms; do
        echo "item bg $room"
        for pose in 0 5; do
            echo "item animation $pose"
            echo "frames 3"
            for yaw in 0 45 90 135 180 225 270 315; do
                echo "screenshot $out/room${room}_pose${pose}_yaw${yaw}.png"
                # 2 pixels of drag turn the orbit by a degree.
                echo "drag 100 400 90 0"
                echo "frames 1"
            done
        done
    done
} > "$script"
data=$(mktemp -d)
"$app" --headless --data-dir "$data" --script "$script"
rm -rf "$data"
