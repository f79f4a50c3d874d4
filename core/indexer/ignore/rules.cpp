/*
 * Turns the lines of one ignore file into rules and lets the last matching rule decide about a
 * path. parse_rule strips the markers of a line into flags and has classify pick a cheap test
 * where one will do. match then goes through the stored rules backwards, so file order is
 * precedence, and the recursive glob matcher runs only for the remaining patterns.
 */
#include "ignore/rules.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace ostrel::indexer::ignore {

namespace {

// One "[...]" class at p[0] == '['; sets *len to the class length, or 0 when unterminated.
bool class_match(std::string_view p, char c, std::size_t* len) {
  std::size_t i = 1;
  bool negate = false;
  if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
    negate = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  for (; i < p.size(); ++i) {
    // A "]" in first place is a member, not the end: "[]a]" holds "]" and "a".
    if (p[i] == ']' && !first) {
      *len = i + 1;
      // Even a negated class refuses "/", so "[!a]" cannot cross into the next component.
      return matched != negate && c != '/';
    }
    first = false;
    char lo = p[i];
    if (lo == '\\' && i + 1 < p.size()) lo = p[++i];
    char hi = lo;
    // A "-" just before the closing "]" is a plain character: "[a-]" holds "a" and "-", while
    // "[a-c]" is a range.
    if (i + 2 < p.size() && p[i + 1] == '-' && p[i + 2] != ']') {
      hi = p[i + 2];
      if (hi == '\\' && i + 3 < p.size()) {
        hi = p[i + 3];
        ++i;
      }
      i += 2;
    }
    if (c >= lo && c <= hi) matched = true;
  }
  *len = 0;
  return false;
}

// Recurses only for stars; other pattern parts use up one text character per pass.
// at_component_start is true at the start of the text and after a "/"; "**" is special only there,
// so in "a**" it acts as one "*".
bool match_from(std::string_view p, std::string_view t, bool at_component_start) {
  while (!p.empty()) {
    if (p.size() >= 2 && p[0] == '*' && p[1] == '*' && at_component_start && (p.size() == 2 || p[2] == '/')) {
      if (p.size() == 2) return true;  // trailing "**": everything below
      std::string_view rest = p.substr(3);
      for (std::size_t i = 0; i <= t.size(); ++i) {
        if ((i == 0 || t[i - 1] == '/') && match_from(rest, t.substr(i), true)) return true;
      }
      return false;
    }
    char c = p[0];
    if (c == '*') {
      while (!p.empty() && p[0] == '*') p.remove_prefix(1);
      for (std::size_t i = 0; i <= t.size(); ++i) {
        if (match_from(p, t.substr(i), i == 0 ? at_component_start : t[i - 1] == '/')) return true;
        if (i < t.size() && t[i] == '/') return false;
      }
      return false;
    }
    if (t.empty()) return false;
    if (c == '?') {
      if (t[0] == '/') return false;
      p.remove_prefix(1);
    } else if (c == '[') {
      std::size_t len = 0;
      bool ok = class_match(p, t[0], &len);
      if (len == 0) {  // an unterminated class is a literal "["
        if (t[0] != '[') return false;
        p.remove_prefix(1);
      } else {
        if (!ok) return false;
        p.remove_prefix(len);
      }
    } else {
      if (c == '\\' && p.size() > 1) {
        p.remove_prefix(1);
        c = p[0];
      }
      if (t[0] != c) return false;
      p.remove_prefix(1);
    }
    at_component_start = t[0] == '/';
    t.remove_prefix(1);
  }
  return t.empty();
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) { return match_from(pattern, text, true); }

namespace {

bool is_glob_char(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

void classify(Rule& r) {
  const std::string& p = r.pattern;
  std::size_t first = 0;
  while (first < p.size() && !is_glob_char(p[first])) ++first;
  r.literal_prefix = first;
  if (first == p.size()) {
    r.shape = PatternShape::kLiteral;
    return;
  }
  // "*" then no other special character: a suffix test (a name holds no "/"; an anchored rule
  // with a "/" in the suffix stays with the glob matcher).
  if (first == 0 && p.size() > 1 && p[0] == '*' && !r.anchored) {
    bool plain = true;
    for (std::size_t i = 1; i < p.size() && plain; ++i) plain = !is_glob_char(p[i]) && p[i] != '/';
    if (plain) r.shape = PatternShape::kSuffix;
  }
}

bool rule_matches(const Rule& r, std::string_view text) {
  const std::string& p = r.pattern;
  switch (r.shape) {
    case PatternShape::kLiteral: return text == p;
    case PatternShape::kSuffix:
      // For "*.o" the last two characters are compared with ".o"; the size test comes first
      // because the offset would wrap around on a shorter text.
      return text.size() >= p.size() - 1 && text.substr(text.size() - (p.size() - 1)) == std::string_view(p).substr(1);
    case PatternShape::kGlob:
      if (text.size() < r.literal_prefix || text.compare(0, r.literal_prefix, p, 0, r.literal_prefix) != 0)
        return false;
      return glob_match(p, text);
  }
  return false;
}

}  // namespace

// The order of the steps matters: "!" comes off before the slash tests, and trailing slashes
// before the search for "/", so "build/" stays unanchored and matches at any depth, while "/build"
// and "src/gen" are anchored. *out is written only on success.
bool parse_rule(std::string_view line, Rule* out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line[0] == '#') return false;
  // Trailing spaces go unless escaped with a backslash.
  while (!line.empty() && line.back() == ' ') {
    if (line.size() >= 2 && line[line.size() - 2] == '\\') break;
    line.remove_suffix(1);
  }
  if (line.empty()) return false;
  Rule r;
  if (line[0] == '!') {
    r.negated = true;
    line.remove_prefix(1);
  } else if (line.size() >= 2 && line[0] == '\\' && (line[1] == '!' || line[1] == '#')) {
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    r.dir_only = true;
    while (!line.empty() && line.back() == '/') line.remove_suffix(1);
  }
  if (line.empty()) return false;
  if (line.find('/') != std::string_view::npos) {
    r.anchored = true;
    if (line[0] == '/') line.remove_prefix(1);
  }
  if (line.empty()) return false;
  std::string pattern;
  // "\ " at the end stays a space; other escapes are handled by the matcher.
  pattern.assign(line);
  if (pattern.size() >= 2 && pattern[pattern.size() - 2] == '\\' && pattern.back() == ' ') {
    pattern.erase(pattern.size() - 2, 1);
  }
  r.pattern = std::move(pattern);
  classify(r);
  *out = std::move(r);
  return true;
}

RuleSet::RuleSet(std::filesystem::path base) : base_(base.string()) {
  // The trailing "/" keeps a base of "/repo" from claiming "/repository/a".
  if (base_.empty() || base_.back() != '/') base_ += '/';
}

void RuleSet::add_text(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    Rule r;
    if (parse_rule(text.substr(start, end - start), &r)) rules_.push_back(std::move(r));
    start = end + 1;
  }
}

bool RuleSet::add_file(const std::filesystem::path& file, bool* missing, std::string* err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    int e = errno;
    if (missing) *missing = e == ENOENT || e == ENOTDIR;
    if (err) *err = file.string() + ": " + std::strerror(e);
    return false;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  add_text(buf.str());
  if (missing) *missing = false;
  return true;
}

// Judges the path itself, not its parents: "build/" does not match the file "build/a", so a caller
// has to carry a folder's verdict down to what lies below it. With "*.o" followed by "!keep.o",
// "keep.o" gets kWhitelist.
Verdict RuleSet::match(std::string_view path, bool is_dir) const {
  if (rules_.empty() || path.size() <= base_.size() || path.substr(0, base_.size()) != base_) return Verdict::kNone;
  std::string_view rel = path.substr(base_.size());
  while (!rel.empty() && rel.back() == '/') rel.remove_suffix(1);
  std::string_view name = rel;
  if (auto slash = rel.rfind('/'); slash != std::string_view::npos) name = rel.substr(slash + 1);
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (it->dir_only && !is_dir) continue;
    if (rule_matches(*it, it->anchored ? rel : name)) return it->negated ? Verdict::kWhitelist : Verdict::kIgnore;
  }
  return Verdict::kNone;
}

}  // namespace ostrel::indexer::ignore
