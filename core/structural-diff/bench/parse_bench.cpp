// Parse time per language: a ~2,000-line text (the language's sample repeated) through
// to_tree and to_syntax, as the structural diff does for one side of a file.
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/parse_samples.h"
#include "parse/parse.h"

namespace {

// Appends whole copies only, so the text may run past the target: a 300-line sample gives 7 copies
// and 2100 lines. The sample must contain a newline, or the count never grows.
std::string repeat_to_lines(const char* sample, std::size_t lines) {
  std::string text;
  std::size_t count = 0;
  while (count < lines) {
    text += sample;
    for (const char* p = sample; *p; ++p) count += *p == '\n';
  }
  return text;
}

// Text and configuration are made once outside the timed loop. The tree and the arena belong to an
// iteration, so freeing them is part of the measured time.
void BM_Parse(benchmark::State& state, structural_diff::Language language, const char* sample) {
  const std::string text = repeat_to_lines(sample, 2000);
  const auto config = structural_diff::from_language(language);
  for (auto _ : state) {
    structural_diff::TreePtr tree = structural_diff::to_tree(text, *config);
    structural_diff::SyntaxArena arena;
    auto result = structural_diff::to_syntax(*tree, text, arena, *config);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_FromLanguage(benchmark::State& state, structural_diff::Language language) {
  for (auto _ : state) {
    auto config = structural_diff::from_language(language);
    benchmark::DoNotOptimize(config);
  }
}

// Initialising this constant registers the benchmarks before main runs, which is when
// BENCHMARK_MAIN looks for them; the value itself carries nothing.
const bool registered = [] {
  for (const auto& s : structural_diff::testing::samples()) {
    const std::string name(structural_diff::language_name(s.language));
    benchmark::RegisterBenchmark(("parse_2000_lines/" + name).c_str(), BM_Parse, s.language, s.text)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("from_language/" + name).c_str(), BM_FromLanguage, s.language)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
