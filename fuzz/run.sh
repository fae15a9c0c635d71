#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from its seed
# corpus. Any crash, leak, sanitizer report, timeout or memory overrun makes
# the run fail; libFuzzer leaves the input in build/fuzz/artifacts/. Then
# every input of each corpus is run once more, timed, and a table gives per
# target the executions, executions per second, peak memory and the slowest
# input; an input that takes a second fails the run.
#
#   fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is missing" >&2; exit 1; }
targets=(nnml sequence host)

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_CXX_FLAGS="$flags" -DNORVEL_BUILD_FUZZERS=ON -DNORVEL_BUILD_TESTS=OFF -DNORVEL_BUILD_EXAMPLES=OFF -DNORVEL_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target "${targets[@]/%/_fuzzer}" -j "$(nproc)"

mkdir -p "$build/artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
rows=()
slow=no
for target in "${targets[@]}"; do
    fuzzer=$build/bin/${target}_fuzzer
    corpus=$work/$target
    mkdir -p "$corpus"
    cp "$root/fuzz/corpus/$target/"* "$corpus/"
    options=(-rss_limit_mb=2048 -timeout=10)
    case $target in
        nnml) options+=(-max_len=65536 -dict="$root/fuzz/nnml.dict") ;;
        sequence) options+=(-max_len=1024) ;;
        host) options+=(-max_len=65536 -dict="$root/fuzz/nnml.dict") ;;
    esac

    echo "=== ${target}_fuzzer for ${seconds}s ==="
    log=$work/$target.log
    if ! "$fuzzer" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$build/artifacts/$target-" \
            -print_final_stats=1 "$corpus" >"$log" 2>&1; then
        grep -v '^#[0-9]' "$log" | tail -60
        echo "fuzz/run.sh: ${target}_fuzzer found a fault; its input is in $build/artifacts/" >&2
        exit 1
    fi
    grep -E '^(INFO: (Seed|Loaded|seed corpus)|Done|stat::)' "$log" || true

    # Every input once more, in one process, timed.
    replay=$work/$target.replay
    if ! find "$corpus" -type f -print0 | xargs -0 "$fuzzer" "${options[@]}" >"$replay" 2>&1; then
        grep -v '^Running:\|^Executed' "$replay" | tail -60
        echo "fuzz/run.sh: ${target}_fuzzer failed on its own corpus" >&2
        exit 1
    fi
    read -r ms file < <(sed -n 's/^Executed \(.*\) in \([0-9]*\) ms$/\2 \1/p' "$replay" | sort -n | tail -1)
    inputs=$(grep -c '^Executed' "$replay")
    [[ ${ms:-0} -lt 1000 && $(stat slowest_unit_time_sec "$log") -lt 1 ]] || slow=yes
    rows+=("$(printf '%-18s %12s %10s %14s %10s %12s' "${target}_fuzzer" "$(stat number_of_executed_units "$log")" \
        "$(stat average_exec_per_sec "$log")" "$(stat peak_rss_mb "$log")" "$inputs" "${ms:-0}")")
    [[ $slow == no ]] || echo "fuzz/run.sh: ${target}_fuzzer's slowest input ($file) took ${ms} ms" >&2
done

echo
printf '%-18s %12s %10s %14s %10s %12s\n' target executions exec/s "peak RSS (MB)" inputs "slowest (ms)"
printf '%s\n' "${rows[@]}"
[[ $slow == no ]] || { echo "fuzz/run.sh: an input took a second or more" >&2; exit 1; }
