#!/bin/sh
# scripts/memcheck.sh BUILD_DIR [GTEST_FILTER]
#
# Runs the unit tests of BUILD_DIR (BUILD_DIR/tests/zemmorlax_tests, best
# from a Debug build) under valgrind's memcheck and fails on any memory error
# and on any definite or indirect leak. GTEST_FILTER (default: every test)
# narrows the run. Death tests are left out: their child aborts on purpose,
# which memcheck would count against it.
set -eu

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/memcheck.sh BUILD_DIR [GTEST_FILTER]" >&2
    exit 2
fi
build=$1
filter=${2:-*}
tests="$build/tests/zemmorlax_tests"
if [ ! -x "$tests" ]; then
    echo "memcheck.sh: no test binary at $tests (build the tests first)" >&2
    exit 2
fi

"$(cd "$(dirname "$0")" && pwd)/setup.sh" valgrind

# GoogleTest prints a test parameter that has no printer of its own as the
# raw bytes of the object, padding included; those reads of never-written
# padding are the test framework's, not the code under test's.
suppressions="$build/memcheck.supp"
cat >"$suppressions" <<'END'
{
   gtest-prints-parameter-padding-cond
   Memcheck:Cond
   ...
   fun:*PrintBytesInObjectTo*
}
{
   gtest-prints-parameter-padding-value
   Memcheck:Value8
   ...
   fun:*PrintBytesInObjectTo*
}
END

log="$build/memcheck.log"
start=$(date +%s)
# The tests find the sample documents through ZEMTEST_SOURCE_DIR, compiled in.
if valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect \
    --num-callers=30 --suppressions="$suppressions" --log-file="$log" \
    "$tests" --gtest_brief=1 --gtest_filter="$filter-*DeathTest*"; then
    status=0
else
    status=$?
fi
end=$(date +%s)

grep -E 'ERROR SUMMARY|definitely lost|indirectly lost' "$log" | sed 's/^==[0-9]*== /memcheck: /'
if [ "$status" -ne 0 ]; then
    echo "memcheck.sh: failed (status $status) after $((end - start))s; valgrind's report is in $log" >&2
    exit 1
fi
echo "memcheck.sh: clean after $((end - start))s"
