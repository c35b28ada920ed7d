#!/usr/bin/env bash
# The namespaces of the tree, one per folder, so that a name says where it lives:
#  - the scene kit (engine, math, render, audio, anim, tween, pool, services), which every
#    component is written against, is `egress`;
#  - every other platform module is `egress::<module>`;
#  - every game folder and front end has a namespace of its own (the game's ui is
#    `egress::menu`, so that it is never taken for the platform's `egress::ui`).
# A file defines things only in its folder's namespace or in one nested in it that is not
# another folder's (`egress::testing` and `egress::nav::detail` are fine, `egress::physics`
# in the engine is not). Forward declarations, using-declarations and aliases may name any
# namespace; benchmarks and fuzzers may open the namespace of what they drive.
# Exits 1 and names every offending file (its first definition there). Usage:
#   tools/check-namespaces.sh [ROOT]     (ROOT: the tree to check, the repository by default)
set -u
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

# folder (its subfolders included)   namespace ("-": any)
read -r -d '' table <<'TABLE'
platform/engine                      egress
platform/math                        egress
platform/render                      egress
platform/audio                       egress
platform/anim                        egress
platform/tween                       egress
platform/pool                        egress
platform/services                    egress
platform/physics                     egress::physics
platform/nav                         egress::nav
platform/character                   egress::character
platform/input                       egress::input
platform/ui                          egress::ui
platform/map                         egress::map
platform/prefs                       egress::prefs
platform/remoteconfig                egress::remoteconfig
platform/room                        egress::room
platform/roomserver                  egress::roomserver
platform/roomdirectory               egress::roomdirectory
core                                 egress::core
net                                  egress::net
world                                egress::world
player                               egress::player
enemies                              egress::enemies
services                             egress::services
ui                                   egress::menu
bots                                 egress::bots
client                               egress::client
apps/cli                             egress::cli
apps/egress                          egress::commands egress::levelmap
apps/egress-levelcheck               egress::levelcheck
apps/egress-navbake                  egress::navbake
apps/egress-server                   egress::server
apps/egress-validate                 egress::validate
bench                                -
fuzz                                 -
TABLE

files=$(find . \( -path './build*' -o -path ./.git -o -path ./out -o -path ./.cache \) -prune -o \
  -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print |
  sed 's|^\./||' | sort)
[ -z "$files" ] && { echo "no C++ files under $root"; exit 0; }

# file<TAB>namespace<TAB>line of its first definition in each named namespace it opens
defs=$(echo "$files" | xargs awk '
FNR == 1 { depth = 0; n = 0; raw = ""; delete nsAt; delete name }
function path(   i, p) {
  p = ""
  for (i = 1; i <= n; i++) if (name[i] != "") p = p (p == "" ? "" : "::") name[i]
  return p
}
{
  line = $0
  # the rest of a raw string literal begun on an earlier line
  if (raw != "") {
    if ((i = index(line, raw)) == 0) next
    line = substr(line, i + length(raw)); raw = ""
  }
  # raw strings, strings and characters, then comments: their braces do not count
  while (match(line, /R"[^(]*\(/)) {
    delim = ")" substr(line, RSTART + 2, RLENGTH - 3) "\""
    rest = substr(line, RSTART + RLENGTH)
    if ((i = index(rest, delim)) == 0) { line = substr(line, 1, RSTART - 1); raw = delim; break }
    line = substr(line, 1, RSTART - 1) "\"\"" substr(rest, i + length(delim))
  }
  gsub(/\\\\/, "", line); gsub(/\\"/, "", line); gsub(/"[^"]*"/, "\"\"", line)
  gsub(/\x27[^\x27]*\x27/, "0", line)
  sub(/\/\/.*/, "", line)
  if (line ~ /^[ \t]*(inline[ \t]+)?namespace[ \t]*[A-Za-z_:]*[ \t]*\{/) {
    nm = line; sub(/^[ \t]*(inline[ \t]+)?namespace[ \t]*/, "", nm); sub(/[ \t]*\{.*/, "", nm)
    name[++n] = nm; nsAt[n] = depth; depth++
    line = substr(line, index(line, "{") + 1)
  } else if (n > 0 && depth == nsAt[n] + 1 && line !~ /^[ \t]*$/ && line !~ /^[ \t]*[{}]/ &&
             line !~ /^[ \t]*(template[ \t]*<[^>]*>[ \t]*)?(class|struct|enum class|enum)[ \t]+[A-Za-z_0-9]+[ \t]*;/ &&
             line !~ /^[ \t]*using[ \t]/ && line !~ /^[ \t]*namespace[ \t]+[A-Za-z_]+[ \t]*=/ &&
             line !~ /^[ \t]*#/) {
    p = path()
    if (p != "" && !((FILENAME SUBSEP p) in seen)) {
      seen[FILENAME SUBSEP p] = 1; print FILENAME "\t" p "\t" FNR
    }
  }
  opens = gsub(/\{/, "{", line); closes = gsub(/\}/, "}", line)
  depth += opens - closes
  while (n > 0 && depth <= nsAt[n]) n--
}')

awk -F'\t' -f - phase=table <(echo "$table") phase=files <(echo "$files") phase=defs <(echo "$defs") <<'AWK'
function fail(msg) { print msg; bad++ }
function dirOf(p) { return p ~ /\// ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "" }
# The table's folder a file belongs to: its nearest folder with a row.
function folderOf(p,   d) {
  for (d = dirOf(p); d != ""; d = dirOf(d)) if (d in spaces) return d
  return ""
}
# Whether namespace ns may hold the definitions of folder f.
function fits(f, ns,   n, own, i, o) {
  if (spaces[f] == "-") return 1
  n = split(spaces[f], own, " ")
  for (i = 1; i <= n; i++) {
    if (ns == own[i]) return 1
    if (index(ns, own[i] "::") != 1) continue
    # nested in our own, but not another folder's namespace (or nested in one)
    for (o in owner) if (owner[o] != f && (ns == o || index(ns, o "::") == 1) && length(o) > length(own[i])) return 0
    return 1
  }
  return 0
}
phase == "table" {
  split($0, w, /[ \t]+/)
  if ($0 ~ /^[ \t]*$/) next
  folder = w[1]; list = ""
  for (i = 2; i in w; i++) if (w[i] != "") { list = list (list == "" ? "" : " ") w[i]; if (w[i] != "-") owner[w[i]] = folder }
  spaces[folder] = list
  next
}
phase == "files" {
  nfiles++
  if (folderOf($0) == "") fail($0 ": its folder has no row in the namespace table (tools/check-namespaces.sh)")
  next
}
phase == "defs" {
  f = folderOf($1)
  if (f == "" || fits(f, $2)) next
  fail($1 ":" $3 ": defines in namespace " $2 "; files of " f " define in " spaces[f])
  next
}
END {
  if (bad) exit 1
  printf "namespaces kept: %d files, one namespace per folder\n", nfiles
}
AWK
