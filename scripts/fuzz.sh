#!/bin/sh
# scripts/fuzz.sh [SECONDS]
#
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer through the library as well) and runs each for
# SECONDS (default 60). Fails on the first crash, leak, sanitizer report,
# broken check, time-out or memory blow-up, leaving the input that caused it
# under BUILD/artifacts/. The corpus grows in BUILD/corpus/ from one run to
# the next; the seeds in fuzz/corpus/ and examples/ are only read.
#
# Environment: ZEMMORLAX_FUZZ_BUILD, the build tree (default build/fuzz).
set -eu

seconds=${1:-60}
case "$seconds" in
    ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEMMORLAX_FUZZ_BUILD:-$root/build/fuzz}

# --- what the build needs ------------------------------------------------------
"$root/scripts/setup.sh" clang cmake ninja-build python3 libexpat1-dev
# libFuzzer's runtime comes with the compiler-rt package of clang's version,
# which clang only recommends.
clang_major=$(clang++ -dumpversion | cut -d. -f1)
"$root/scripts/setup.sh" "libclang-rt-$clang_major-dev"

# --- build ---------------------------------------------------------------------
# The library is built with assertions on (Debug) but optimised, and with
# the coverage instrumentation that libFuzzer steers by.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=fuzzer-no-link" \
    -DZEMMORLAX_SANITIZE=address,undefined \
    -DZEMMORLAX_TESTS=OFF -DZEMMORLAX_FUZZ=ON >/dev/null
cmake --build "$build"

# --- run -------------------------------------------------------------------------
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

run() {
    target=$1
    shift
    work="$build/corpus/$target"
    artifacts="$build/artifacts"
    mkdir -p "$work" "$artifacts"
    echo "fuzz.sh: $target for ${seconds}s"
    log="$build/$target.log"
    if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$@" "$work" \
        "$root/fuzz/corpus/$target" >"$log" 2>&1; then
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/  /'
    else
        tail -n 60 "$log" >&2
        echo "fuzz.sh: $target found a failure; the input is in $artifacts/, the log in $log" >&2
        exit 1
    fi
}

# The bundled sample documents join the document target's seeds.
mkdir -p "$build/corpus/document"
for sample in "$root"/examples/*.xml; do
    [ -f "$sample" ] && cp "$sample" "$build/corpus/document/example-$(basename "$sample")"
done

run document -dict="$build/fuzz/document.dict"
run callbacks
echo "fuzz.sh: no findings"
