#!/usr/bin/env bash
# Command-line checks of an example program: each bad argument gets one line on stderr naming
# it, its value and the accepted range, and exit status 2; -h prints the usage and exits 0; an
# output file in a missing directory is refused before any work.
#   check_cli.sh PROGRAM
set -u
prog=$1
name=$(basename "$prog")
failures=0

# expect STATUS EXPECTED-STDERR ARGS...: the exit status and the whole of stderr.
expect() {
  local status=$1 want=$2
  shift 2
  local err got
  err=$("$prog" "$@" 2>&1 >/dev/null)
  got=$?
  if [ "$got" -ne "$status" ] || [ "$err" != "$want" ]; then
    echo "FAIL: $name $*"
    echo "  status $got (want $status), stderr:"
    echo "$err" | sed 's/^/    /'
    echo "  want:"
    echo "$want" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

expect 2 "$name: --threads '12abc' is not an integer (accepted: 1 to 1024)" --threads 12abc
expect 2 "$name: --threads ' 12' is not an integer (accepted: 1 to 1024)" --threads " 12"
expect 2 "$name: --threads '' is not an integer (accepted: 1 to 1024)" --threads ""
expect 2 "$name: --threads '0' is out of range (accepted: 1 to 1024)" --threads 0
expect 2 "$name: --threads '1025' is out of range (accepted: 1 to 1024)" --threads 1025
expect 2 "$name: --threads '99999999999999999999' is out of range (accepted: 1 to 1024)" -t 99999999999999999999
expect 2 "$name: --threads needs a value (accepted: 1 to 1024)" --threads
expect 2 "$name: --output needs a value" --output
expect 2 "$name: unknown argument '--bogus' (see --help)" --bogus
expect 2 "$name: unknown argument '-x' (see --help)
$name: --threads 'x' is not an integer (accepted: 1 to 1024)" -x --threads x
expect 2 "$name: cannot write /nonexistent-zvqr-dir/out.png: No such file or directory" \
  --output /nonexistent-zvqr-dir/out.png
expect 2 "$name: cannot write /: Is a directory" -o /
expect 0 "" -h
if [ "$name" = zvqr_render ]; then
  expect 2 "$name: --width '16385' is out of range (accepted: 1 to 16384)" --width 16385
  expect 2 "$name: --height '-3' is out of range (accepted: 1 to 16384)" --height -3
fi

usage=$("$prog" --help 2>/dev/null)
case "$usage" in
  "usage: $name"*) ;;
  *) echo "FAIL: $name --help prints no usage"; failures=$((failures + 1)) ;;
esac

[ "$failures" -eq 0 ] && echo "all command-line checks of $name passed"
exit $((failures > 0))
