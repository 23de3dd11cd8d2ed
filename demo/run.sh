#!/usr/bin/env bash
# Runs the demo: starts the local CDN and the local game server on loopback
# (the game module finds the server through QX_GAME_SERVER_URL), publishes the updated
# GameMain module with its configuration row, and runs the player twice on
# the same writable folder. The first start loads the packaged module and
# stores the update as the next-use backup; the second start promotes it.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
bin="$here/$build/bin"
data="$here/$build/demo/packaged"
run="$here/$build/demo/run"
cdn="$run/cdn"
rm -rf "$run"
mkdir -p "$cdn/prod/hotfix" "$cdn/modules"

"$bin/qx-cdn-server" --root "$cdn" --port-file "$run/cdn.port" >/dev/null 2>"$run/cdn.log" &
server=$!
"$bin/qx-game-server" --db "$run/game.db" --port-file "$run/game.port" >/dev/null 2>"$run/game.log" &
game=$!
trap 'kill $server $game 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$run/cdn.port" ] && [ -s "$run/game.port" ] && break; sleep 0.05; done
base="http://127.0.0.1:$(cat "$run/cdn.port")"
export QX_GAME_SERVER_URL="http://127.0.0.1:$(cat "$run/game.port")"
echo "game server at $QX_GAME_SERVER_URL"

row=$("$bin/qx-module-packer" zip --in "$here/$build/demo/modules/update/libGameMain.so" \
  --entry GameMain_25.dll.bytes --out "$cdn/modules/GameMain_25.zip" \
  --key-row GameMain_25 --url "$base/modules/GameMain_25.zip" --percent 100 --nextuse 1 --country ALL)
printf 'Key,Url,SHA,Percent,NextUse,Country\n%s\n' "$row" > "$cdn/prod/hotfix/HotUpdateConfig2_android.csv"
echo "CDN at $base, offering: $row" | cut -c1-160

for n in 1 2; do
  echo "== start $n =="
  # The second start runs in French, so localized texts show both languages.
  culture=en; [ "$n" = 2 ] && culture=fr
  "$bin/qxplayer" --data "$data" --writable "$run/writable" --cdn "$base" --fps 60 --max-seconds 60 --screen 1080x2340 \
    --input-script "$here/demo/input.txt" --sdk-script "$here/demo/sdk_callbacks.txt" --culture "$culture"
done
