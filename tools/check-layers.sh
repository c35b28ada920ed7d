#!/usr/bin/env bash
# Game code reaches the engine, the network and the outside world only through platform/:
# no game folder includes a transport, physics, navigation, window, encoding or storage
# library of its own. Exits 1 and names every offending line.
set -u
cd "$(dirname "$0")/.."
game_folders=(core net world player enemies ui services bots)
forbidden='#include[[:space:]]*[<"](bullet/|btBullet|LinearMath/|BulletCollision/|BulletDynamics/|Recast|Detour|recastnavigation/|enet/|SDL|GL/|msgpack|httplib|sqlite3|nlohmann/|CLI/|stb/|imgui)'
existing=()
for f in "${game_folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -eq 0 ] && exit 0
hits=$(grep -rnE "$forbidden" "${existing[@]}" --include='*.h' --include='*.cpp' || true)
if [ -n "$hits" ]; then
  echo "game code includes a library that only platform/ may use:"
  echo "$hits"
  exit 1
fi
echo "layer boundary kept: ${existing[*]}"
