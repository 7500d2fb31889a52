#!/bin/sh
# Runs the checker on a sample document and compares what it prints with the
# expected output; the sample holds unreadable requests, so the checker must
# also exit with status 1 (or the status given as the fourth argument). With
# --stdin the sample is read from standard input, as "-".
#
# usage: run_checker_test.sh [--stdin] CHECKER SAMPLE EXPECTED [STATUS]
set -u

stdin=0
if [ $# -gt 0 ] && [ "$1" = --stdin ]; then
    stdin=1
    shift
fi
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
    echo "usage: $0 [--stdin] CHECKER SAMPLE EXPECTED [STATUS]" >&2
    exit 2
fi
checker=$1
sample=$2
expected=$3
want_status=${4:-1}

actual=$(mktemp) || exit 2
trap 'rm -f "$actual"' EXIT

if [ "$stdin" -eq 1 ]; then
    "$checker" - <"$sample" >"$actual"
else
    "$checker" "$sample" >"$actual"
fi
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
exit $failed
