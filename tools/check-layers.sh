#!/usr/bin/env bash
# The layers of the tree: front ends (apps, bots, client) build on the game folders, the
# game folders on platform/, and the platform modules on each other in one order. Two checks:
#  1. every #include between our own folders follows the table below: a unit may include
#     itself, the units of its row and, through them, everything they may include;
#  2. no game folder includes a transport, physics, navigation, window, encoding or storage
#     library of its own: that is what platform/ is for;
#  3. nothing but the window client (client/) includes the window or OpenGL libraries:
#     the game and platform/ stay headless.
# Exits 1 and names every offending line (file, line, the edge). Usage:
#   tools/check-layers.sh [ROOT]     (ROOT: the tree to check, the repository by default)
set -u
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

# A unit is a folder (its subfolders included) or, written folder/{Stem,Stem}, some files of
# a folder that form a library of their own. A row names a unit and the units it builds on;
# @names are groups. A test folder (UNIT/tests) may include its unit, what its unit may
# include and the test fixtures (UNIT/tests) of those, plus what its own row names.
read -r -d '' table <<'TABLE'
# Platform modules, each on the ones below it.
platform/math
platform/prefs
platform/map
platform/engine                  platform/math platform/prefs
platform/tween                   platform/engine
platform/ui                      platform/tween
platform/input                   platform/ui
platform/physics                 platform/engine
platform/nav                     platform/physics
platform/character               platform/physics platform/input platform/anim
platform/audio                   platform/engine
platform/anim                    platform/engine
platform/pool                    platform/engine
platform/render                  platform/engine
platform/services                platform/engine
platform/remoteconfig            platform/engine
# The room service: the wire, transports and client protocol need no engine; the server
# core runs on them; the App-facing client runs on both (offline play runs a server inside).
platform/room                    platform/math
platform/roomserver              platform/room
platform/roomdirectory           platform/roomserver
platform/room/{RoomService,NetworkView,RoomCallbacks,OfflineRoom,RoomCounter} platform/roomserver platform/engine
@platform                        platform/map platform/input platform/nav platform/character platform/audio platform/anim platform/pool platform/render platform/services platform/remoteconfig platform/room/{RoomService,NetworkView,RoomCallbacks,OfflineRoom,RoomCounter}

# Game folders, on platform/ only, in one direction.
core                             @platform
net                              core
world                            net
player                           world
enemies                          player
services                         core
ui                               enemies services
@game                            ui
# Tests of a game folder run it with the folders above: core's with the connection
# handler, net's start scenarios with the level objects and, over ENet, the server process.
core/tests                       net
net/tests                        world apps/egress-server/tests

# Front ends.
bots                             @game
bots/tests                       apps/egress-server/tests
client                           @game bots
apps/cli
apps/egress-server               platform/roomserver platform/roomdirectory platform/remoteconfig
apps/egress-levelcheck           @game apps/cli
apps/egress-navbake              @game apps/cli
apps/egress-validate             apps/egress-levelcheck apps/cli
apps/egress                      apps/egress-server apps/egress-validate bots client apps/cli

# Benchmarks and fuzzers, with the fixtures they build their worlds from.
bench                            @platform platform/engine/tests platform/nav/tests
bench/client                     client
bench/sim                        bots
fuzz                             @platform
TABLE

files=$(find . \( -path './build*' -o -path ./.git -o -path ./out -o -path ./.cache \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
  -print | sed 's|^\./||' | sort)
[ -z "$files" ] && { echo "no C++ files under $root"; exit 0; }
includes=$(echo "$files" | xargs grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' /dev/null)

awk -f - phase=table <(echo "$table") phase=files <(echo "$files") phase=inc <(echo "$includes") <<'AWK'
function fail(msg) { print msg; bad++ }
function dirOf(p) { return p ~ /\// ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "" }
function baseOf(p) { return p ~ /\// ? substr(p, match(p, /\/[^\/]*$/) + 1) : p }
# a/b/../c -> a/c
function normal(p,   n, parts, out, i, k) {
  n = split(p, parts, "/"); k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && k > 0) { k--; continue }
    out[++k] = parts[i]
  }
  p = ""
  for (i = 1; i <= k; i++) p = p (i > 1 ? "/" : "") out[i]
  return p
}
# The folder a unit's files live in.
function folderOf(u) { return u ~ /\{/ ? substr(u, 1, index(u, "/{") - 1) : u }
function isTests(u) { return u ~ /\/tests$/ }
function unitOf(p,   d, stem, t) {
  if ((t = index(p, "/tests/")) > 0) {
    d = substr(p, 1, t - 1)
    return (d in hasFolder) ? d "/tests" : ""
  }
  d = dirOf(p); stem = baseOf(p); sub(/\..*$/, "", stem)
  if ((d SUBSEP stem) in member) return member[d SUBSEP stem]
  for (; d != ""; d = dirOf(d))
    if (d in rows) return d
  return ""
}
# Everything u may include through its row, depth first; a cycle in the table is an error.
function visit(u,   n, ds, i, d, k, parts, got, w) {
  if (state[u] == 2) return
  if (state[u] == 1) { fail("the layer table has a cycle through " u); return }
  state[u] = 1
  n = split(deps[u], ds, " ")
  for (i = 1; i <= n; i++) {
    d = ds[i]
    if (!(d in rows) && !(isTests(d) && (substr(d, 1, length(d) - 6) in hasFolder))) {
      fail("the layer table: row " u " names " d ", which has no row")
      continue
    }
    visit(d)
    got[d] = 1
    for (k in reach) { split(k, parts, SUBSEP); if (parts[1] == d) got[parts[2]] = 1 }
  }
  for (w in got) reach[u SUBSEP w] = 1
  state[u] = 2
}
function mayReach(u, to,   f, c) {
  if (u == to || ((u SUBSEP to) in reach)) return 1
  if (!isTests(to)) return 0
  # a fixture of a unit u may include
  f = substr(to, 1, length(to) - 6)
  for (c in rows) if (folderOf(c) == f && (c == u || ((u SUBSEP c) in reach))) return 1
  return 0
}
function allowed(from, to,   f, c) {
  if (from == to) return 1
  if (!isTests(from)) return ((from SUBSEP to) in reach)
  if ((from in rows) && mayReach(from, to)) return 1
  f = substr(from, 1, length(from) - 6)
  for (c in rows) if (folderOf(c) == f && c !~ /^@/ && mayReach(c, to)) return 1
  return 0
}

phase == "table" {
  sub(/#.*/, "")
  if (NF == 0) next
  name = $1
  rows[name] = 1
  d = ""
  for (i = 2; i <= NF; i++) d = d " " $i
  deps[name] = d
  if (name ~ /^@/) next
  if (name ~ /\{/) {
    folder = folderOf(name)
    list = substr(name, index(name, "{") + 1); sub(/\}$/, "", list)
    n = split(list, stems, ",")
    for (i = 1; i <= n; i++) member[folder SUBSEP stems[i]] = name
    hasFolder[folder] = 1
  } else if (!isTests(name)) {
    hasFolder[name] = 1
  }
  next
}
phase == "files" {
  if (!tableDone) { for (u in rows) visit(u); tableDone = 1 }
  ours[$0] = 1
  u = unitOf($0)
  if (u == "") fail($0 ": its folder has no row in the layer table (tools/check-layers.sh)")
  unit[$0] = u
  nfiles++
  next
}
phase == "inc" {
  # path:line:text
  c1 = index($0, ":"); path = substr($0, 1, c1 - 1); rest = substr($0, c1 + 1)
  c2 = index(rest, ":"); line = substr(rest, 1, c2 - 1); text = substr(rest, c2 + 1)
  if (!match(text, /[<"][^>"]+[>"]/)) next
  quote = substr(text, RSTART, 1); header = substr(text, RSTART + 1, RLENGTH - 2)
  target = ""
  if (header in ours) target = header
  else if (quote == "\"" && (normal(dirOf(path) "/" header) in ours)) target = normal(dirOf(path) "/" header)
  if (target == "" || unit[path] == "" || unit[target] == "") next
  from = unit[path]; to = unit[target]
  if (from == to) next
  edges++
  if (!allowed(from, to))
    fail(path ":" line ": " from " -> " to " (#include " quote header (quote == "<" ? ">" : quote) \
         ") is not in the layer table")
  next
}
END {
  if (bad) exit 1
  printf "layer order kept: %d files, %d includes between units\n", nfiles, edges
}
AWK
order_status=$?

game_folders=(core net world player enemies ui services bots)
forbidden='#include[[:space:]]*[<"](bullet/|btBullet|LinearMath/|BulletCollision/|BulletDynamics/|Recast|Detour|recastnavigation/|enet/|SDL|GL/|msgpack|httplib|sqlite3|nlohmann/|CLI/|stb/|imgui|epoxy/)'
existing=()
for f in "${game_folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done
library_status=0
if [ ${#existing[@]} -gt 0 ]; then
  hits=$(grep -rnE "$forbidden" "${existing[@]}" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "game code includes a library that only platform/ may use:"
    echo "$hits"
    library_status=1
  else
    echo "no library of the platform's in game code: ${existing[*]}"
  fi
fi
window_libraries='#include[[:space:]]*[<"](SDL|GL/|epoxy/)'
window_status=0
others=()
for f in platform "${game_folders[@]}" apps; do [ -d "$f" ] && others+=("$f"); done
if [ ${#others[@]} -gt 0 ]; then
  hits=$(grep -rnE "$window_libraries" "${others[@]}" --include='*.h' --include='*.cpp' || true)
  if [ -n "$hits" ]; then
    echo "only client/ may include the window and OpenGL libraries:"
    echo "$hits"
    window_status=1
  fi
fi
[ $order_status -eq 0 ] && [ $library_status -eq 0 ] && [ $window_status -eq 0 ]
