#!/bin/sh
# scripts/bench.sh [BENCHMARK FLAGS]
#
# Builds the release benchmark and runs it: its table of throughput and
# ratios comes last. Without flags each benchmark runs five times, the runs
# of all benchmarks interleaved so that a slow spell of a shared machine
# does not fall on one row, and the summary keeps the fastest; any flags
# (e.g. --benchmark_filter=c_validate) go to Google Benchmark instead. The
# peers' tools (xsdcxx, and Xerces-C for the tree peer) are installed when
# they can be; without them the peers' rows are left out.
#
# Environment: ZEMMORLAX_BENCH_BUILD, the build tree (default build/bench).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZEMMORLAX_BENCH_BUILD:-$root/build/bench}

"$root/scripts/setup.sh" cmake ninja-build g++ python3 libexpat1-dev libbenchmark-dev
"$root/scripts/setup.sh" xsdcxx libxerces-c-dev ||
    echo "bench.sh: no xsdcxx or Xerces-C; the peer benchmarks are left out" >&2

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZEMMORLAX_TESTS=OFF -DZEMMORLAX_BENCH=ON >/dev/null
cmake --build "$build" --target zemmorlax_bench

if [ $# -eq 0 ]; then
    set -- --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
fi
exec "$build/bench/zemmorlax_bench" "$@"
