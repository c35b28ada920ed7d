#!/usr/bin/env bash
# The layer check on small fake trees: each case writes a few files over a tree that keeps
# the order, runs tools/check-layers.sh on it and compares the exit status and the message.
set -u
check="$(cd "$(dirname "$0")/.." && pwd)/check-layers.sh"
source "$(dirname "$0")/tree-cases.sh"
# The App-facing client files of platform/room, as the table names them.
room_client=$(grep -o '^platform/room/{[^}]*}' "$check")

# A tree that keeps the order: the wire, the server core on it, the server process on that.
base=(
  'platform/math/Vector3.h=#pragma once'
  'platform/engine/App.h=#pragma once\n#include "platform/math/Vector3.h"'
  'platform/engine/tests/TestSupport.h=#pragma once\n#include "platform/engine/App.h"'
  'platform/room/Wire.h=#pragma once\n#include <cstdint>\n#include "platform/math/Vector3.h"'
  'platform/roomserver/RoomServer.h=#pragma once\n#include "platform/room/Wire.h"'
  'apps/egress-server/ServerMain.cpp=#include "platform/roomserver/RoomServer.h"'
  'apps/egress-server/ServerOptions.h=#pragma once'
  'bots/Bot.h=#pragma once\n#include "platform/engine/App.h"'
  'ui/Skins.h=#pragma once'
)

run_case order-kept 0 'layer order kept: 9 files'
run_case platform-includes-front-end 1 \
  'platform/engine/App.h:3: platform/engine -> apps/egress-server (#include "apps/egress-server/ServerOptions.h") is not in the layer table' \
  'platform/engine/App.h=#pragma once\n#include "platform/math/Vector3.h"\n#include "apps/egress-server/ServerOptions.h"'
run_case offline-room-includes-server-process 1 \
  "platform/room/OfflineRoom.h:2: $room_client -> apps/egress-server" \
  'platform/room/OfflineRoom.h=#pragma once\n#include "apps/egress-server/ServerOptions.h"'
run_case offline-room-runs-server-core 0 'layer order kept' \
  'platform/room/OfflineRoom.h=#pragma once\n#include "platform/roomserver/RoomServer.h"'
run_case wire-includes-server-core 1 \
  'platform/room/Wire.cpp:2: platform/room -> platform/roomserver (#include "platform/roomserver/RoomServer.h")' \
  'platform/room/Wire.cpp=#include "platform/room/Wire.h"\n#include "platform/roomserver/RoomServer.h"'
run_case platform-includes-game 1 'platform/engine/Skin.cpp:1: platform/engine -> ui ' \
  'platform/engine/Skin.cpp=#include "ui/Skins.h"'
run_case platform-module-back-edge 1 \
  'platform/math/Vector3.cpp:1: platform/math -> platform/engine (#include "platform/engine/App.h")' \
  'platform/math/Vector3.cpp=#include "platform/engine/App.h"'
run_case relative-include-resolved 1 'platform/math/Vector3.cpp:1: platform/math -> platform/engine' \
  'platform/math/Vector3.cpp=#include "../engine/App.h"'
run_case game-includes-front-end 1 'core/GameManager.cpp:2: core -> bots (#include "bots/Bot.h")' \
  'core/GameManager.cpp=#include "platform/engine/App.h"\n#include "bots/Bot.h"'
run_case code-includes-test-fixture 1 'platform/nav/Agent.cpp:1: platform/nav -> platform/engine/tests' \
  'platform/nav/Agent.cpp=#include "platform/engine/tests/TestSupport.h"'
run_case tests-include-fixtures-below 0 'layer order kept' \
  'platform/nav/tests/agent_test.cpp=#include "platform/engine/tests/TestSupport.h"\n#include "platform/math/Vector3.h"'
run_case tests-include-front-end 1 'platform/nav/tests/agent_test.cpp:1: platform/nav/tests -> bots' \
  'platform/nav/tests/agent_test.cpp=#include "bots/Bot.h"'
run_case system-header-named-like-a-folder 0 'layer order kept' \
  'platform/room/EnetTransport.cpp=#include <net/if.h>\n#include "platform/room/Wire.h"'
run_case folder-without-row 1 'tools/Gadget.cpp: its folder has no row in the layer table' \
  'tools/Gadget.cpp=int main() { return 0; }'
# The game folders, each on the ones before it: core, net, world, player, enemies, ui.
game_chain=(
  'core/Skins.h=#pragma once\n#include "platform/engine/App.h"'
  'net/RoomKeys.h=#pragma once\n#include "core/Skins.h"'
  'world/KeyType.h=#pragma once\n#include "net/RoomKeys.h"'
  'player/Avatar.h=#pragma once\n#include "world/KeyType.h"'
  'enemies/Monster.h=#pragma once\n#include "player/Avatar.h"'
  'ui/Menu.cpp=#include "enemies/Monster.h"\n#include "core/Skins.h"'
)
run_case game-folders-in-order 0 'layer order kept: 15 files' "${game_chain[@]}"
# Each back-edge between game folders, as FILE=INCLUDED HEADER: the check names it.
game_back_edges=(
  'net/QueueManager.h=world/KeyType.h'
  'world/AvatarSpawner.cpp=ui/Skins.h'
  'core/GameManager.cpp=net/RoomKeys.h'
  'player/Avatar.cpp=enemies/Monster.h'
  'enemies/Monster.cpp=ui/Menu.cpp'
)
for edge in "${game_back_edges[@]}"; do
  file=${edge%%=*} header=${edge#*=}
  run_case "game-back-edge-${file//\//-}" 1 \
    "$file:2: ${file%%/*} -> ${header%%/*} (#include \"$header\") is not in the layer table" \
    "${game_chain[@]}" "$file=#include \"platform/engine/App.h\"\n#include \"$header\""
done
run_case game-includes-transport-library 1 'core/Net.cpp:1:#include <enet/enet.h>' \
  'core/Net.cpp=#include <enet/enet.h>'
run_case platform-includes-window-library 1 'platform/engine/Draw.cpp:1:#include <SDL.h>' \
  'platform/engine/Draw.cpp=#include <SDL.h>'
run_case client-includes-window-library 0 'layer order kept' \
  'client/Window.cpp=#include <SDL.h>\n#include <epoxy/gl.h>\n#include "bots/Bot.h"'

finish_cases
