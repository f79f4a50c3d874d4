// Language table: every language either builds a configuration whose queries compile and
// whose grammar the runtime accepts, or is one of the documented gaps without a grammar.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "parse/config.h"
#include "parse/delimiters.h"
#include "parse/grammar_registry.h"
#include "parse/language.h"

namespace structural_diff {
namespace {

// Languages whose grammar has no npm package with an ABI the runtime accepts; they fall
// back to the text diff. Keep in step with the README's list of what is not supported.
const std::set<Language> kGaps = {
    Language::Ada,  Language::Clojure, Language::CMake,  Language::Elvish, Language::Erlang, Language::Gleam,
    Language::Hack, Language::Janet,   Language::Newick, Language::Racket, Language::Scheme, Language::Vhdl,
};

// Walks the numbers from 0 up to kLanguageCount, so a newly added language is checked without
// touching this test. kGaps is checked in both branches: a language without a grammar must be
// listed, and one that gains a grammar must be taken off the list.
TEST(LanguageTable, EveryLanguageHasAWorkingConfigurationOrIsADocumentedGap) {
  for (uint32_t n = 0; n < kLanguageCount; ++n) {
    // The dereference relies on each number below kLanguageCount mapping to a language.
    const Language language = *language_from_number(n);
    SCOPED_TRACE(std::string(language_name(language)));
    const auto config = from_language(language);  // stops the program if a query does not compile
    // Both ways of asking whether a language can be parsed must agree.
    EXPECT_EQ(config.has_value(), grammar_available(language));
    if (!config) {
      EXPECT_TRUE(kGaps.contains(language));
      continue;
    }
    EXPECT_FALSE(kGaps.contains(language));
    // ASSERT leaves the test here, so a null grammar never reaches the runtime calls below.
    ASSERT_NE(config->language, nullptr);
    const uint32_t abi = ts_language_abi_version(config->language);
    EXPECT_GE(abi, 13u);
    EXPECT_LE(abi, 15u);
    TSParser* parser = ts_parser_new();
    // The runtime refuses a grammar whose ABI it does not support and returns false. This checks
    // against the library actually linked, while the bounds 13 and 15 are fixed in the test. As an
    // EXPECT it does not return early, so the parser is still deleted.
    EXPECT_TRUE(ts_parser_set_language(parser, config->language));
    ts_parser_delete(parser);
    ASSERT_NE(config->highlight_query, nullptr);
    // CommonLisp may have a query without patterns, but the query object itself must exist for it
    // too.
    if (language != Language::CommonLisp) { EXPECT_GT(ts_query_pattern_count(config->highlight_query.get()), 0u); }
  }
}

// The opposite direction to the test above: a grammar that is built in but that no language names
// as its entry point fails here.
TEST(LanguageTable, EveryBuiltGrammarServesALanguage) {
  std::set<std::string> used;
  for (uint32_t n = 0; n < kLanguageCount; ++n) used.insert(std::string(grammar_entry_point(*language_from_number(n))));
  for (const GrammarEntry& e : grammar_entries()) {
    EXPECT_TRUE(used.contains(e.entry_point)) << e.entry_point;
    EXPECT_GE(e.abi, 13u);
    EXPECT_LE(e.abi, 15u);
  }
  // Has to be changed by hand when a grammar is added or removed. The 63 languages less the 12 in
  // kGaps leave 51, and JavaScript and JavascriptJsx share one grammar, which gives 50.
  EXPECT_EQ(grammar_entries().size(), 50u);
}

// Pins the numbering at both ends and in the middle, so inserting or reordering a language shows
// up. The value 63, one past Zig, stands for no language and converts back to nullopt.
TEST(LanguageTable, NamesAndNumbers) {
  EXPECT_EQ(language_name(Language::CPlusPlus), "CPlusPlus");
  EXPECT_EQ(language_name(Language::TypeScriptTsx), "TypeScriptTsx");
  EXPECT_EQ(language_number(Language::Ada), 0u);
  EXPECT_EQ(language_number(Language::Zig), 62u);
  EXPECT_EQ(language_number(std::nullopt), 63u);
  EXPECT_EQ(language_from_number(63), std::nullopt);
  EXPECT_EQ(language_from_number(47), Language::Ruby);
}

TEST(LanguageTable, SpecialRows) {
  const auto smali = from_language(Language::Smali);
  ASSERT_TRUE(smali);
  EXPECT_TRUE(smali->delimiter_tokens.empty());

  const auto ruby = from_language(Language::Ruby);
  ASSERT_TRUE(ruby);
  const std::vector<std::pair<std::string_view, std::string_view>> ruby_pairs = {
      {"{", "}"}, {"(", ")"}, {"[", "]"}, {"|", "|"}, {"def", "end"}, {"begin", "end"}, {"class", "end"}};
  // Compares the whole list, so the order of the pairs matters as well as their content. Three
  // pairs share the closer "end" and differ only in the opener.
  EXPECT_EQ(ruby->delimiter_tokens, ruby_pairs);

  const auto html = from_language(Language::Html);
  ASSERT_TRUE(html);
  // The size is asserted first because the next lines index into the list, and they also fix its
  // order.
  ASSERT_EQ(html->sub_languages.size(), 2u);
  EXPECT_EQ(html->sub_languages[0].parse_as, Language::Css);
  EXPECT_EQ(html->sub_languages[1].parse_as, Language::JavaScript);

  const auto make = from_language(Language::Make);
  ASSERT_TRUE(make);
  ASSERT_EQ(make->sub_languages.size(), 1u);
  EXPECT_EQ(make->sub_languages[0].parse_as, Language::Bash);

  const auto js = from_language(Language::JavaScript);
  const auto jsx = from_language(Language::JavascriptJsx);
  ASSERT_TRUE(js && jsx);
  // Equal pointers: both languages use the very same grammar object.
  EXPECT_EQ(js->language, jsx->language);
  EXPECT_EQ(js->atom_nodes, jsx->atom_nodes);

  const auto elvish_pairs = grammar_available(Language::Elvish);
  EXPECT_FALSE(elvish_pairs);
  EXPECT_EQ(from_language(Language::Pascal)->atom_nodes.size(), 0u);
  EXPECT_TRUE(from_language(Language::CSharp)->atom_nodes.contains("modifier"));
}

using Tokens = std::vector<std::optional<std::string_view>>;
using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// The result holds the positions of the opener and its closer within tokens. In the row "{", "(",
// "x", ")" the brace at 0 has no later "}", so the search moves on to the parenthesis at 1, which
// closes at 3.
TEST(Delimiters, FirstOpenerWithALaterCloserWins) {
  const Pairs c_like = {{"{", "}"}, {"(", ")"}};
  struct Case {
    const char* name;
    // An entry without a token still takes up a position, so the closer after two such entries is
    // found at 4 and not at 2.
    Tokens tokens;
    Pairs pairs;
    std::optional<std::pair<std::size_t, std::size_t>> expected;
  };
  const std::vector<Case> cases = {
      {"name before parens", {"f", "(", std::nullopt, std::nullopt, ")"}, c_like, {{1, 4}}},
      {"brace without closer gives way to parens", {"{", "(", "x", ")"}, c_like, {{1, 3}}},
      {"first matching closer, not the last", {"(", "a", ")", ")"}, c_like, {{0, 2}}},
      {"no pairs", {"(", ")"}, {}, std::nullopt},
      {"closer only", {")", "("}, c_like, std::nullopt},
      {"last position never opens", {"a", "("}, c_like, std::nullopt},
      {"missing tokens are skipped", {std::nullopt, "(", std::nullopt, ")"}, c_like, {{1, 3}}},
      {"same open and close text", {"|", "x", "|"}, {{"|", "|"}}, {{0, 2}}},
      {"keyword pair", {"begin", "x", "end"}, {{"def", "end"}, {"begin", "end"}}, {{0, 2}}},
  };
  for (const Case& c : cases) { EXPECT_EQ(find_delimiters(c.tokens, c.pairs), c.expected) << c.name; }
}

// Looking through the rest of the list again for each of the 200000 openers would take about 20
// billion comparisons. The final "]" is a known closer, but no "[" comes before it, so there is
// still no match.
TEST(Delimiters, ManyUnclosedOpenersStayFast) {
  Tokens tokens(200000, std::string_view("("));
  tokens.push_back(std::string_view("]"));
  EXPECT_EQ(find_delimiters(tokens, {{"(", ")"}, {"[", "]"}}), std::nullopt);
}

}  // namespace
}  // namespace structural_diff
