#!/bin/sh
# scripts/bench.sh [BENCHMARK FLAGS]
#
# Builds the release benchmark and runs it: its table of throughput and
# ratios comes last. Without flags each benchmark runs five times, the runs
# of all benchmarks interleaved so that a slow spell of a shared machine
# does not fall on one row, and the summary keeps the fastest; any flags
# (e.g. --benchmark_filter=c_validate) go to Google Benchmark instead. The peer (xsdcxx over Xerces-C) is
# installed when it can be; without it the peer's rows are left out.
#
# Environment: ZEMMORLAX_BENCH_BUILD, the build tree (default build/bench).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEMMORLAX_BENCH_BUILD:-$root/build/bench}

missing_of() {
    missing=""
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        case "$status" in
            *" ok installed") ;;
            *) missing="$missing $package" ;;
        esac
    done
    echo "$missing"
}

# Installs what is missing of the packages named; answers non-zero when it
# could not.
install_missing() {
    missing=$(missing_of "$@")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        as_root=""
    elif command -v sudo >/dev/null 2>&1; then
        as_root="sudo"
    else
        echo "bench.sh: need root (or sudo) to install:$missing" >&2
        return 1
    fi
    echo "bench.sh: installing$missing"
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    # shellcheck disable=SC2086  # one word per package
    $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

install_missing cmake ninja-build g++ python3 libexpat1-dev libbenchmark-dev
install_missing xsdcxx libxerces-c-dev ||
    echo "bench.sh: no xsdcxx or Xerces-C; the peer benchmark is left out" >&2

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEMMORLAX_TESTS=OFF -DZEMMORLAX_BENCH=ON >/dev/null
cmake --build "$build" --target zemmorlax_bench

if [ $# -eq 0 ]; then
    set -- --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
fi
exec "$build/bench/zemmorlax_bench" "$@"
