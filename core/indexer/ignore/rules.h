// Gitignore-format rules: parsing one ignore file and matching paths against it. The walker and
// the live change filter both decide with these, so the listing and the batches agree on syntax.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::indexer::ignore {

// Glob match with path semantics: "*", "?" and "[...]" never match "/"; "**" as a whole
// component matches any number of components.
bool glob_match(std::string_view pattern, std::string_view text);

enum class Verdict { kNone, kIgnore, kWhitelist };

// How a pattern can be matched without the general glob matcher: most rules of real ignore
// files are plain names ("/git-am") or "*" and a suffix ("*.o"), and a walk tests every rule
// against every name.
enum class PatternShape : std::uint8_t { kGlob, kLiteral, kSuffix };

struct Rule {
  std::string pattern;
  bool negated = false;
  bool dir_only = false;
  bool anchored = false;  // held a "/" before its end: matched against the whole relative path
  PatternShape shape = PatternShape::kGlob;
  std::size_t literal_prefix = 0;  // leading characters that must match as they are
};

// The rules of one ignore file; they apply below `base` (an absolute folder).
class RuleSet {
 public:
  explicit RuleSet(std::filesystem::path base = {});

  // Adds the lines of `text`.
  void add_text(std::string_view text);
  // Adds the file's lines. False when it cannot be read; *missing tells a file that does not exist.
  bool add_file(const std::filesystem::path& file, bool* missing = nullptr, std::string* err = nullptr);

  // The last rule that matches `path` (absolute) decides; kNone when none does or the path is
  // not below the base.
  Verdict match(std::string_view path, bool is_dir) const;

  bool empty() const { return rules_.empty(); }
  const std::string& base() const { return base_; }

 private:
  std::string base_;  // with a trailing "/"
  std::vector<Rule> rules_;
};

// Parses one line; false for blank lines and comments.
bool parse_rule(std::string_view line, Rule* out);

}  // namespace ostrel::indexer::ignore
