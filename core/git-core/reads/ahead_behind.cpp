/*
 * Asks git for the one-sided commit counts of a symmetric range and turns the text into two
 * numbers. The command goes through the caller's runner, and its output reaches the parser only
 * after a successful run.
 */
#include "reads/ahead_behind.h"

#include <charconv>
#include <vector>

namespace ostrel::git_core::reads {

std::optional<AheadBehind> parse_left_right_counts(std::string_view output) {
  std::vector<std::string_view> words;
  constexpr std::string_view kBlanks = " \t\r\n";
  while (true) {
    const auto start = output.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) break;
    output.remove_prefix(start);
    const auto end = output.find_first_of(kBlanks);
    words.push_back(output.substr(0, end));
    // The last word had no blank after it and substr already took the rest; npos must not reach
    // remove_prefix.
    if (end == std::string_view::npos) break;
    output.remove_prefix(end);
  }
  if (words.size() != 2) return std::nullopt;
  AheadBehind counts;
  std::int64_t* targets[] = {&counts.ahead, &counts.behind};
  for (int i = 0; i < 2; ++i) {
    const auto word = words[static_cast<std::size_t>(i)];
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *targets[i]);
    // from_chars stops at the first non-digit, so "12x" would pass as 12 without the end check;
    // "-1" parses and falls to the sign check.
    if (ec != std::errc() || end != word.data() + word.size() || *targets[i] < 0) return std::nullopt;
  }
  return counts;
}

std::optional<AheadBehind> count_ahead_behind(const ReadRunner& run, const std::filesystem::path& repo,
                                              const std::string& left, const std::string& right) {
  auto counted = run(read_run(repo, {"rev-list", "--left-right", "--count", left + "..." + right}));
  if (!counted.ok()) return std::nullopt;
  return parse_left_right_counts(counted.out);
}

}  // namespace ostrel::git_core::reads
