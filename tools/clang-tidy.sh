#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, on the C++ files a change touches: those
# that differ from the merge base with main (committed or not), a header through the
# sources that include it. Prints only findings; exits 1 on any.
#   tools/clang-tidy.sh [--all] [--base REV] [-p BUILD_DIR] [-j JOBS] [FILE...]
# --all: every source of the build; FILE...: just those. BUILD_DIR (default build/) must
# hold the compile_commands.json of a configured tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build base=main jobs=$(nproc) all=0
given=()
while [ $# -gt 0 ]; do
  case $1 in
    --all) all=1 ;;
    --base) base=$2; shift ;;
    -p) build=$2; shift ;;
    -j) jobs=$2; shift ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    -*) echo "clang-tidy.sh: unknown option $1" >&2; exit 2 ;;
    *) given+=("$1") ;;
  esac
  shift
done
db=$build/compile_commands.json
[ -f "$db" ] || { echo "clang-tidy.sh: no $db; configure a build tree first" >&2; exit 2; }

# The sources the build compiles, relative to the root.
mapfile -t compiled < <(python3 -c '
import json, os, sys
root = os.getcwd()
for entry in json.load(open(sys.argv[1])):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if not path.startswith(".."): print(path)' "$db" | sort -u)

if [ "$all" -eq 1 ]; then
  touched=("${compiled[@]}")
elif [ ${#given[@]} -gt 0 ]; then
  touched=("${given[@]}")
else
  fork=$(git merge-base HEAD "$base")
  mapfile -t touched < <({ git diff --name-only "$fork"; git ls-files --others --exclude-standard; } |
    sort -u | grep -xF -f <(tools/cxx-sources.sh) || true)
fi

# A header is checked in the sources that include it (its own first); the rest as they are.
declare -A wanted=()
for f in "${touched[@]}"; do
  case $f in
    *.h | *.hpp | *.inc)
      for s in "${compiled[@]}"; do
        if [ "${s%.*}" = "${f%.*}" ] || grep -qF "#include \"$f\"" "$s"; then wanted[$s]=1; fi
      done ;;
    *) printf '%s\n' "${compiled[@]}" | grep -qxF "$f" && wanted[$f]=1 ;;
  esac
done
[ ${#wanted[@]} -eq 0 ] && { echo "clang-tidy: no compiled source touched"; exit 0; }

echo "clang-tidy: ${#wanted[@]} sources, $jobs at a time"
# The build's compiler may be gcc: clang-tidy's own front end knows other warning flags,
# and the build's -Werror is not the gate here.
printf '%s\n' "${!wanted[@]}" | sort | xargs -P "$jobs" -I{} sh -c '
  out=$(clang-tidy -p "$1" --quiet --extra-arg=-Wno-unknown-warning-option \
        --extra-arg=-Wno-error "$2" 2>&1) && exit 0
  printf "%s\n" "$out" | grep -v "warnings\? generated\.$"
  exit 1' sh "$build" {} && { echo "clang-tidy: clean"; exit 0; }
echo "clang-tidy: findings above"
exit 1
