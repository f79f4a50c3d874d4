#!/usr/bin/env bash
# Builds the C++ tests with sanitizers and runs them; run by hand (far beyond CI's budget).
#   asan: AddressSanitizer and UndefinedBehaviorSanitizer over every C++ test program (build-asan/)
#   tsan: ThreadSanitizer over the services' concurrency tests (build-tsan/): the executor, the
#         gateway's forwarding, the status stream and the indexer
# Usage: scripts/check_sanitizers.sh [asan|tsan|all] [ctest arguments...]
# Built by clang (Debian's), whose sanitizers check more than g++'s. OSTREL_SANITIZER_JOBS sets the
# build's and the tests' parallelism (default 4). The web interface must be built first (ui/dist),
# as for any build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
which="${1:-all}"
shift || true
jobs="${OSTREL_SANITIZER_JOBS:-4}"
supp="$root/scripts/sanitizers"

# Debian's clang 16: the older default clang lacks what the tests' std::source_location needs.
# Its own symbolizer reads the line tables it writes (the older one names no function).
tools=(clang-16 libclang-rt-16-dev llvm-16)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "check_sanitizers: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
symbolizer=/usr/lib/llvm-16/bin/llvm-symbolizer

configure() {
  local dir="$1" flags="$2" time_scale="$3"
  # clang's warnings differ from g++'s, which the plain build holds the code to. Without the shared
  # precompiled headers: clang instantiates a header's templates when it builds it, so the
  # generated service code would fix gRPC's default serialization before ours is declared.
  CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOSTREL_WERROR=OFF -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DOSTREL_TEST_TIME_SCALE="$time_scale" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
}

status=0

if [[ "$which" == asan || "$which" == all ]]; then
  # Checked code runs some times slower: the 60k-reference listings take minutes under it, and the
  # structural diff of a megabyte of JSON, which allocates at every node, is slowed most of all by
  # the full unwinding of each allocation's stack (below).
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" 8
  nice -n 5 cmake --build "$root/build-asan" -j "$jobs"
  # Debian's libraries are built without frame pointers: only the slow unwinder carries a leak's
  # stack through them to the caller, which the suppressions then can name. Every C++ entry; the
  # page's entries and the format and include checks run no C++ of ours
  # under test.
  (cd "$root/build-asan" &&
    ASAN_SYMBOLIZER_PATH="$symbolizer" \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure -j "$jobs" -E '^(ui_|format_check$|include_floors)' "$@") || status=1
fi

if [[ "$which" == tsan || "$which" == all ]]; then
  configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer" 8
  # Whatever starts threads: the executor (common), the account files' concurrent writers (formats),
  # the gateway's forwarding and proposals, the status engine and its stream, the radar, the
  # indexer's watchers, the search service, the diff service.
  tsan_tests='^(common_(formats_)?tests|gateway_(forwarding|proposals)_tests|git_core_(status|radar)_tests|indexer_.*_tests|search_.*_tests|diff_engine_service_tests)$'
  # The test programs and the programs they start (their targets depend on them).
  nice -n 5 cmake --build "$root/build-tsan" -j "$jobs" --target common_test_program gateway_test_program \
    git_core_test_program indexer_test_program search_test_program diff_engine_test_program
  # ThreadSanitizer needs a fixed address layout: kernels with more than 28 random mmap bits make
  # it fail with "unexpected memory mapping". Without address randomisation it runs on any kernel.
  (cd "$root/build-tsan" &&
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:external_symbolizer_path=$symbolizer" \
    setarch "$(uname -m)" -R ctest --output-on-failure -j "$jobs" -R "$tsan_tests" "$@") || status=1
fi

exit $status
