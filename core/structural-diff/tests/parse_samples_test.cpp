// A small sample in every language this build has a grammar for: the name is guessed as
// that language, the text parses without syntax errors into nodes, and languages without a
// grammar give no configuration (the caller shows the text diff).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "parse/guess.h"
#include "parse_samples.h"
#include "parse_test_util.h"

namespace structural_diff {
namespace {

using L = Language;
using testing::Sample;
using testing::samples;

TEST(Samples, EveryAvailableLanguageParsesItsSample) {
  std::set<Language> covered;
  for (const Sample& s : samples()) {
    SCOPED_TRACE(std::string(language_name(s.language)) + " " + s.path);
    EXPECT_EQ(language_number(guess(s.path, s.text)), language_number(s.language));
    SyntaxArena arena;
    const auto p = testing::parse(s.language, s.text, arena);
    EXPECT_EQ(p.result.error_count, 0u) << testing::show(p.result.nodes);
    EXPECT_FALSE(p.result.nodes.empty());
    covered.insert(s.language);
  }
  for (uint32_t n = 0; n < kLanguageCount; ++n) {
    const Language l = *language_from_number(n);
    EXPECT_EQ(covered.contains(l), grammar_available(l)) << language_name(l);
  }
}

TEST(Samples, LanguagesWithoutAGrammarGiveNoConfiguration) {
  // Guessed as usual, but the structural diff has nothing to parse them with.
  for (const auto& [path, language] : std::vector<std::pair<const char*, Language>>{{"a.adb", L::Ada},
                                                                                    {"core.clj", L::Clojure},
                                                                                    {"CMakeLists.txt", L::CMake},
                                                                                    {"x.erl", L::Erlang},
                                                                                    {"x.gleam", L::Gleam},
                                                                                    {"x.rkt", L::Racket},
                                                                                    {"x.scm", L::Scheme},
                                                                                    {"x.vhd", L::Vhdl}}) {
    EXPECT_EQ(guess(path, ""), language) << path;
    EXPECT_FALSE(from_language(language).has_value()) << path;
  }
}

}  // namespace
}  // namespace structural_diff
