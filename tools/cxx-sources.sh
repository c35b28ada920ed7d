#!/usr/bin/env bash
# Prints our own C++ sources and headers, one path a line, relative to the repository root:
# every tracked or new (not ignored) file of ours, never a build tree or a generated file.
# Paths given as arguments narrow the list to those files and folders.
#   tools/cxx-sources.sh | xargs clang-format --dry-run -Werror
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='\.(h|hh|hpp|c|cc|cpp|cxx|inc)$'
# Build trees (build/, build-asan/, ...) and generated files never belong to the list,
# even where .gitignore misses them.
excluded='^(build[^/]*|out|\.cache)/|/generated/'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard -- "$@"
else
  find "${@:-.}" -path ./.git -prune -o -type f -print | sed 's|^\./||'
fi | grep -E "$pattern" | grep -vE "$excluded" | while read -r f; do
  [ -f "$f" ] && echo "$f"  # a file deleted but not yet committed is gone
done | sort -u
