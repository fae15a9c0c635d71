#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its seed
# corpus. Any crash, leak, sanitizer report, timeout or memory overrun makes
# the run fail; libFuzzer leaves the input in build/fuzz/artifacts/.
#
#   fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is missing" >&2; exit 1; }

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="$flags" -DNORVEL_BUILD_FUZZERS=ON -DNORVEL_BUILD_TESTS=OFF -DNORVEL_BUILD_EXAMPLES=OFF -DNORVEL_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target nnml_fuzzer -j "$(nproc)"

mkdir -p "$build/artifacts"
for target in nnml; do
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    cp "$root/fuzz/corpus/$target/"* "$corpus/"
    echo "=== ${target}_fuzzer for ${seconds}s ==="
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
        -dict="$root/fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
        "$corpus"
done
