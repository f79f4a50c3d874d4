#!/usr/bin/env bash
# Builds the C++ tests with sanitizers and runs them; run by hand (far beyond CI's budget).
#   asan: AddressSanitizer and UndefinedBehaviorSanitizer over every C++ test program (build-asan/)
#   tsan: ThreadSanitizer over the services' concurrency tests (build-tsan/): the executor, the
#         gateway's forwarding, the status stream and the indexer
# Usage: scripts/check_sanitizers.sh [asan|tsan|all] [ctest arguments...]
# OSTREL_SANITIZER_JOBS sets the build's and the tests' parallelism (default 6). The web interface
# must be built first (ui/dist), as for any build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
which="${1:-all}"
shift || true
jobs="${OSTREL_SANITIZER_JOBS:-6}"
supp="$root/scripts/sanitizers"

configure() {
  local dir="$1" flags="$2"
  # Sanitized code makes the compiler's flow analysis warn where the plain build does not; the
  # plain build is the one that keeps the code free of warnings.
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
}

status=0

if [[ "$which" == asan || "$which" == all ]]; then
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake --build "$root/build-asan" -j "$jobs"
  # Every C++ entry; the page's entries and the format check run no C++ of ours under test.
  (cd "$root/build-asan" &&
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1" \
    LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --output-on-failure -j "$jobs" -E '^(ui_|format_check$)' "$@") || status=1
fi

if [[ "$which" == tsan || "$which" == all ]]; then
  configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
  tsan_tests='^(common_tests|gateway_forwarding_tests|git_core_status_tests|indexer_.*tests)$'
  # The test programs and the programs they start (their targets depend on them).
  cmake --build "$root/build-tsan" -j "$jobs" --target common_test_program gateway_test_program \
    git_core_test_program indexer_test_program
  (cd "$root/build-tsan" &&
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
    ctest --output-on-failure -j "$jobs" -R "$tsan_tests" "$@") || status=1
fi

exit $status
