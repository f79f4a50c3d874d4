/*
 * Turns the predicate steps of a compiled query into one list of text tests per pattern, then
 * evaluates that list for a match. The constructor parses names, captures and regexes once, so
 * checking a match only reads stored data. satisfied picks the list by the match's pattern index
 * and holds applies one entry to the captured nodes, taking their text through node_text. A
 * predicate the constructor cannot represent is left out and so restricts nothing.
 */
#include "parse/query_predicates.h"

#include <spdlog/spdlog.h>

namespace structural_diff {

namespace {

// Longer texts are not run through std::regex: its matcher recurses per character.
constexpr std::size_t kMaxRegexSubject = 1024;

}  // namespace

// The end is clamped to the source length, so a node running past a 10-byte source from byte 8
// yields its last 2 bytes.
std::string_view node_text(TSNode node, std::string_view src) {
  const uint32_t start = ts_node_start_byte(node);
  const uint32_t end = ts_node_end_byte(node);
  if (start >= src.size() || end <= start) return {};
  return src.substr(start, std::min<std::size_t>(end, src.size()) - start);
}

QueryPredicates::QueryPredicates(const TSQuery* query) {
  const uint32_t patterns = ts_query_pattern_count(query);
  // One entry per pattern, even an empty one, since satisfied indexes by pattern number.
  by_pattern_.resize(patterns);
  for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
    uint32_t step_count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &step_count);
    uint32_t i = 0;
    while (i < step_count) {
      uint32_t end = i;
      while (end < step_count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
      // steps[i..end) is one predicate: a name followed by its arguments.
      if (end > i && steps[i].type == TSQueryPredicateStepTypeString) {
        uint32_t len = 0;
        const char* s = ts_query_string_value_for_id(query, steps[i].value_id, &len);
        std::string name(s, len);
        Predicate p{};
        bool known = true;
        if (name.starts_with("not-")) {
          p.negated = true;
          name.erase(0, 4);
        }
        // any-of? is a full name, not a prefixed form: stripped, it would be left as of? and
        // dropped as unknown. any-eq? becomes eq? with any set.
        if (name.starts_with("any-") && name != "any-of?") {
          p.any = true;
          name.erase(0, 4);
        }
        if (name == "eq?") p.kind = Predicate::Eq;
        else if (name == "match?") p.kind = Predicate::Match;
        else if (name == "any-of?") p.kind = Predicate::AnyOf;
        else known = false;
        const uint32_t args = end - i - 1;
        if (known && args >= 1 && steps[i + 1].type == TSQueryPredicateStepTypeCapture) {
          p.capture = steps[i + 1].value_id;
          bool ok = true;
          if (p.kind == Predicate::AnyOf) {
            for (uint32_t a = i + 2; a < end; ++a) {
              uint32_t l = 0;
              const char* v = ts_query_string_value_for_id(query, steps[a].value_id, &l);
              p.values.emplace_back(v, l);
            }
          } else if (args == 2) {
            const TSQueryPredicateStep& other = steps[i + 2];
            if (other.type == TSQueryPredicateStepTypeCapture) {
              p.other_is_capture = true;
              p.other_capture = other.value_id;
              // Only equality can take a second capture; match? with one clears ok and the
              // predicate is dropped.
              ok = p.kind == Predicate::Eq;
            } else {
              uint32_t l = 0;
              const char* v = ts_query_string_value_for_id(query, other.value_id, &l);
              p.text.assign(v, l);
              if (p.kind == Predicate::Match) {
                try {
                  p.regex = std::make_shared<std::regex>(p.text, std::regex::ECMAScript);
                } catch (const std::regex_error& e) {
                  // The pattern syntax differs from the query language's; such a predicate never matches.
                  spdlog::warn("Query predicate pattern not supported; it never matches pattern={} error={}", p.text,
                               e.what());
                  p.regex = nullptr;
                }
              }
            }
          } else {
            ok = false;
          }
          if (ok) by_pattern_[pattern].push_back(std::move(p));
        }
      }
      i = end + 1;
    }
  }
}

bool QueryPredicates::holds(const Predicate& p, const TSQueryMatch& match, std::string_view src) const {
  // For #eq? between two captures, the first node of the other capture supplies the text; if it
  // took no node, the text stays empty.
  std::string_view other_text;
  if (p.other_is_capture) {
    for (uint16_t c = 0; c < match.capture_count; ++c) {
      if (match.captures[c].index == p.other_capture) {
        other_text = node_text(match.captures[c].node, src);
        break;
      }
    }
  }
  auto test = [&](std::string_view text) -> bool {
    bool r = false;
    switch (p.kind) {
      case Predicate::Eq: r = text == (p.other_is_capture ? other_text : std::string_view(p.text)); break;
      case Predicate::Match:
        r = p.regex && text.size() <= kMaxRegexSubject && std::regex_search(text.begin(), text.end(), *p.regex);
        break;
      case Predicate::AnyOf:
        for (const std::string& v : p.values) r = r || text == v;
        break;
    }
    // Negation comes last, so a missing regex or a text over 1024 bytes fails #match? but passes
    // #not-match?.
    return r != p.negated;
  };
  bool seen = false;
  for (uint16_t c = 0; c < match.capture_count; ++c) {
    if (match.captures[c].index != p.capture) continue;
    seen = true;
    const bool ok = test(node_text(match.captures[c].node, src));
    // Stops once the result is settled: with any the first passing node decides, otherwise the
    // first failing one. For nodes testing true, false, true, any returns true at the first;
    // without it the second gives false.
    if (p.any && ok) return true;
    if (!p.any && !ok) return false;
  }
  if (!seen) return true;  // an optional capture that took no node restricts nothing
  // Getting here means that no node passed (any) or that none failed.
  return !p.any;
}

bool QueryPredicates::satisfied(const TSQueryMatch& match, std::string_view src) const {
  if (match.pattern_index >= by_pattern_.size()) return true;
  for (const Predicate& p : by_pattern_[match.pattern_index]) {
    if (!holds(p, match, src)) return false;
  }
  return true;
}

}  // namespace structural_diff
