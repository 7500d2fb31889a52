#!/bin/sh
# Runs the checker on a sample document and compares what it prints with the
# expected output; the sample holds unreadable requests, so the checker must
# also exit with status 1 (or the status given as the fourth argument). With
# --stdin the sample is read from standard input, as "-". With --output full
# or --output closed, standard output is /dev/full or closed: nothing can be
# printed, so EXPECTED is /dev/null and standard error must say so.
#
# usage: run_checker_test.sh [--stdin | --output full|closed] CHECKER SAMPLE EXPECTED [STATUS]
set -u

stdin=0
output=
if [ $# -gt 0 ] && [ "$1" = --stdin ]; then
    stdin=1
    shift
elif [ $# -gt 1 ] && [ "$1" = --output ]; then
    output=$2
    shift 2
fi
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 [--stdin | --output full|closed] CHECKER SAMPLE EXPECTED [STATUS]" >&2
    exit 2
fi
checker=$1
sample=$2
expected=$3
want_status=${4:-1}

actual=$(mktemp) || exit 2
errors=$(mktemp) || exit 2
trap 'rm -f "$actual" "$errors"' EXIT

case $output in
full) "$checker" "$sample" >/dev/full 2>"$errors" ;;
closed) "$checker" "$sample" >&- 2>"$errors" ;;
'')
    if [ "$stdin" -eq 1 ]; then
        "$checker" - <"$sample" >"$actual"
    else
        "$checker" "$sample" >"$actual"
    fi
    ;;
*)
    echo "$0: --output takes full or closed, not $output" >&2
    exit 2
    ;;
esac
status=$?

failed=0
if ! diff -u "$expected" "$actual"; then
    echo "checker output differs from $expected" >&2
    failed=1
fi
if [ "$status" -ne "$want_status" ]; then
    echo "checker exited with $status, expected $want_status" >&2
    failed=1
fi
if [ -n "$output" ] && ! grep -q 'cannot write the output' "$errors"; then
    echo "checker did not report the lost output on standard error:" >&2
    cat "$errors" >&2
    failed=1
fi
exit $failed
