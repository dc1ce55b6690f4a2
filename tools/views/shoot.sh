#!/usr/bin/env bash
# Shoots the same views of her with any build, for comparing two builds side
# by side: every script here drives the app as a player would (the room from
# behind, the chair pose, long hair from the side, tied and short hair from
# behind, the hat in the close-up and the upper body, necklaces, hands by
# wide skirts, every expression, seated skirts) and ends in screenshots.
#   tools/views/shoot.sh BUILD-DIR OUT-DIR
# Two apps run at a time: each holds about a gigabyte.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for script in "$here"/*.vks; do
  name="$(basename "$script" .vks)"
  size=1080x1920
  case "$name" in room_behind | chair) size=540x960 ;; esac
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/vornika" --headless --size "$size" \
    --script "$script" --data-dir "$work/$name" >"$work/$name.log" 2>&1 &
  while [ "$(jobs -r | wc -l)" -ge 2 ]; do sleep 1; done
done
wait
status=0
for script in "$here"/*.vks; do
  name="$(basename "$script" .vks)"
  tail -n 1 "$work/$name.log"
  grep -q "passed" "$work/$name.log" || status=1
  cp "$work/$name"/*.png "$out"/ 2>/dev/null || true
done
exit $status
