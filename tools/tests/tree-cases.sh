# Sourced by the checks' fixture tests: run_case writes a small fake tree (the caller's
# `base` files, then the case's own) and runs the caller's `check` script on it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# run_case NAME STATUS TEXT [PATH=CONTENT...]: CONTENT's \n are line breaks; the case passes
# when the check exits with STATUS and prints TEXT.
run_case() {
  local name=$1 want=$2 text=$3 entry path
  shift 3
  local tree="$scratch/$name"
  for entry in "${base[@]}" "$@"; do
    path=${entry%%=*}
    mkdir -p "$tree/$(dirname "$path")"
    printf '%b\n' "${entry#*=}" >"$tree/$path"
  done
  local out status
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: wanted status $want and \"$text\", got status $status:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

# Ends the test: exit 1 when any case failed.
finish_cases() {
  [ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
}
