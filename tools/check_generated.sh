#!/usr/bin/env bash
# Fails when a committed generated file differs from what its generator writes now.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp)"
trap 'rm -f "$tmp"' EXIT
status=0
check() {  # generator, committed output
  python3 "$root/$1" "$tmp"
  if ! cmp -s "$tmp" "$root/$2"; then
    echo "$2 is out of date: run python3 $1 $2" >&2
    diff -u "$root/$2" "$tmp" | head -40 >&2 || true
    status=1
  fi
}
check tools/gen_sh_direct.py src/sh/sh_direct_gen.inc
exit $status
