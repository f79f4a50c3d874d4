/*
 * Turns two versions of a file into structural hunks, or into an empty result that sends the
 * caller to the text diff. One internal function works in a fixed order: cheap checks, language
 * and grammar choice, the wait for a slot, parsing, conversion to syntax nodes, then the diff. Any
 * of these stages can end the run early. Expected limits give an empty success, while internal
 * failures travel as the Result's error.
 */
#include "diff/semantic_engine.h"

#include <cstdio>
#include <string>
#include <variant>

#include <spdlog/spdlog.h>

#include "parse/config.h"
#include "parse/guess.h"
#include "parse/language.h"
#include "parse/parse.h"

namespace structural_diff {

// Drops only a "\r" directly before "\n", so "a\r\r\nb" becomes "a\r\nb".
std::string normalize_line_endings(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

namespace {

// Decides which brackets count as novel when a list gains an equal wrapper, as when (x) becomes
// ((x)): Outer marks the outer pair, Inner the inner pair.
NestedSliderPreference slider_preference(Language language) {
  switch (language) {
    case Language::Clojure:
    case Language::CommonLisp:
    case Language::EmacsLisp:
    case Language::Hcl:
    case Language::Janet:
    case Language::Json:
    case Language::Newick:
    case Language::Racket:
    case Language::Scheme:
    case Language::Sql:
    case Language::Toml: return NestedSliderPreference::Outer;
    default: return NestedSliderPreference::Inner;
  }
}

void semantic_error(const std::string& line) { std::fprintf(stderr, "Semantic Error: %s\n", line.c_str()); }

DiffOutcome run(std::string_view path, std::string_view old_text, std::string_view new_text, const Deadline& deadline) {
  using Made = std::optional<std::vector<SemanticHunk>>;
  // Compares the raw texts, so files differing only in line endings still go through the later
  // stages.
  if (old_text == new_text) return Made();
  spdlog::info("Computing semantic diff for {}. Options: parse_error_limit={}, graph_limit={}, byte_limit={}", path,
               kParseErrorLimit, kGraphLimit, kByteLimit);
  const std::string lhs = normalize_line_endings(old_text);
  const std::string rhs = normalize_line_endings(new_text);

  // The guess sees only the new text, and both sides are then parsed with that one language.
  const std::optional<Language> language = guess(path, rhs);
  if (!language) {
    semantic_error("Language detection failed for " + std::string(path));
    return Made();
  }
  std::optional<TreeSitterConfig> config = from_language(*language);
  spdlog::info("Detected language for {}: {}", path, language_name(*language));
  if (!config) {
    spdlog::info("No grammar for {} in this build; using the text diff", language_name(*language));
    return Made();
  }

  // A diff that cannot start before its deadline is not started at all.
  StructuralDiffSlot slot = StructuralDiffSlot::acquire(deadline);
  // The slot is a local, so it stays held through parsing and diffing until the function returns.
  if (!slot.held()) {
    spdlog::info("No structural diff slot free before the deadline for {}", path);
    return Made();
  }

  SyntaxArena arena;
  const ParseOptions options{kByteLimit, kParseErrorLimit};
  auto trees = to_tree_with_limit(options, *config, lhs, rhs);
  if (auto* failure = std::get_if<ParseFailure>(&trees)) {
    semantic_error("to_tree_with_limit failed: " + failure->debug());
    return Made();
  }
  const TreePair& pair = std::get<TreePair>(trees);
  auto syntax = to_syntax_with_limit(lhs, rhs, *pair.lhs, *pair.rhs, arena, *config, options);
  if (auto* failure = std::get_if<ParseFailure>(&syntax)) {
    spdlog::info("Structural diff of {} not made: {}", path, failure->debug());
    return Made();
  }
  // Unlike the two ParseFailure cases, this is passed on as an error and not turned into an empty
  // result.
  if (auto* error = std::get_if<ostrel::Error>(&syntax)) return std::move(*error);
  const SyntaxPair& nodes = std::get<SyntaxPair>(syntax);
  auto hunks = diff_syntax(nodes.lhs, nodes.rhs, lhs, rhs, slider_preference(*language), kGraphLimit, &deadline);
  // An empty success can have other causes, such as the graph limit, so the deadline is tested
  // before it is named in the log.
  if (hunks && !*hunks && deadline.passed())
    spdlog::info("Structural diff of {} passed its deadline; using the text diff", path);
  return hunks;
}

}  // namespace

DiffOutcome compute_diff(std::string_view path, std::string_view old_text, std::string_view new_text,
                         const Deadline& deadline) {
  return run(path, old_text, new_text, deadline);
}

// The deadline starts counting here, so time spent waiting for a slot uses it up.
DiffOutcome compute_diff(std::string_view path, std::string_view old_text, std::string_view new_text) {
  return run(path, old_text, new_text, Deadline::after(kStructuralDiffDeadline));
}

}  // namespace structural_diff
