#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs them; run by hand, CI's g++ build does not build them.
#   scripts/fuzz.sh build                   build only
#   scripts/fuzz.sh check                   each target once over its seeds (seconds)
#   scripts/fuzz.sh run [seconds] [name...] each target (default: all) for seconds (default 600),
#                                           OSTREL_FUZZ_JOBS at a time (default 3), niced
# A target's seeds live beside it (<component>/fuzz/<target>/); new inputs go to
# build-fuzz/corpus/<name>/, a crash, leak or hang to build-fuzz/artifacts/<name>/ and the run's
# output to build-fuzz/logs/<name>.log (<name>.check.log for a check).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
mode="${1:-check}"
shift || true

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# clang's warnings differ from g++'s, which the plain build holds the code to. Without the shared
# precompiled headers: clang instantiates a header's templates when it builds it, so the generated
# service code would fix gRPC's default serialization before ours is declared.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
  -DOSTREL_WERROR=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j "${OSTREL_FUZZ_BUILD_JOBS:-6}" --target fuzz_targets
[[ "$mode" == build ]] && exit 0

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
seconds=600
if [[ "$mode" == run && $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
wanted=("$@")
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

status=0
pids=()
names=()
while read -r name seeds program; do
  if ((${#wanted[@]})) && [[ ! " ${wanted[*]} " == *" $name "* ]]; then continue; fi
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  common=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$name/")
  if [[ "$mode" == check ]]; then
    echo "fuzz: $name over its seeds"
    "$program" "${common[@]}" -runs=0 "$seeds" >"$build/logs/$name.check.log" 2>&1 ||
      { echo "fuzz: $name FAILED (build-fuzz/logs/$name.check.log)"; status=1; }
    continue
  fi
  while (($(jobs -rp | wc -l) >= ${OSTREL_FUZZ_JOBS:-3})); do sleep 5; done
  echo "fuzz: $name for ${seconds}s"
  nice -n 5 "$program" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 "$build/corpus/$name" "$seeds" \
    >"$build/logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done <"$build/fuzz_targets.txt"

for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz: ${names[$i]}: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/${names[$i]}.log")," \
      "corpus $(find "$build/corpus/${names[$i]}" -type f | wc -l) inputs"
  else
    echo "fuzz: ${names[$i]} FAILED (build-fuzz/logs/${names[$i]}.log)"
    status=1
  fi
done
exit $status
