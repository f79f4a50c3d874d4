#include "commits/raw_commit.h"

namespace ostrel::search::commits {

namespace {

bool is_space_nonlf(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\v'; }
bool is_space(char c) { return c == '\n' || is_space_nonlf(c); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits off the next line (without its '\n'); false when no full line is left.
bool next_line(std::string_view& rest, std::string_view& line) {
  auto end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool id_line(std::string_view line, std::string_view prefix) {
  if (line.size() != prefix.size() + 40 || line.substr(0, prefix.size()) != prefix) return false;
  for (char c : line.substr(prefix.size()))
    if (!is_hex(c)) return false;
  return true;
}

// "<prefix>name <mail> seconds +hhmm" with a name that needs no trimming and exactly one '<' and
// one '>': the only shape whose reading needs none of libgit2's leniency.
bool signature_line(std::string_view line, std::string_view prefix, std::string_view& name, std::int64_t& time) {
  if (line.substr(0, prefix.size()) != prefix) return false;
  line.remove_prefix(prefix.size());
  auto lt = line.find('<');
  auto gt = line.find('>');
  if (lt == std::string_view::npos || gt == std::string_view::npos || gt < lt) return false;
  if (line.find('<', lt + 1) != std::string_view::npos || line.find('>', gt + 1) != std::string_view::npos)
    return false;
  if (lt < 2 || line[lt - 1] != ' ') return false;
  name = line.substr(0, lt - 1);
  if (is_space(name.front()) || is_space(name.back())) return false;
  std::string_view when = line.substr(gt + 1);
  // " " seconds " " sign four digits
  if (when.size() < 8 || when[0] != ' ') return false;
  when.remove_prefix(1);
  auto sp = when.find(' ');
  if (sp == 0 || sp == std::string_view::npos || sp > 18) return false;
  std::int64_t t = 0;
  for (char c : when.substr(0, sp)) {
    if (!is_digit(c)) return false;
    t = t * 10 + (c - '0');
  }
  std::string_view zone = when.substr(sp + 1);
  if (zone.size() != 5 || (zone[0] != '+' && zone[0] != '-')) return false;
  for (char c : zone.substr(1))
    if (!is_digit(c)) return false;
  time = t;
  return true;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string commit_summary_of(std::string_view msg) {
  while (!msg.empty() && msg.front() == '\n') msg.remove_prefix(1);
  std::string out;
  std::size_t space = std::string_view::npos;  // where the current run of white space began
  bool space_has_newline = false;
  for (std::size_t i = 0; i < msg.size(); ++i) {
    char c = msg[i];
    if (c == '\n') {
      // The paragraph ends at an empty line, or one of white space only, or the end.
      std::size_t next = i + 1;
      while (next < msg.size() && is_space_nonlf(msg[next])) ++next;
      if (next == msg.size() || msg[next] == '\n') break;
    }
    if (is_space(c)) {
      if (space == std::string_view::npos) {
        space = i;
        space_has_newline = false;
      }
      space_has_newline |= c == '\n';
      continue;
    }
    if (space != std::string_view::npos) {
      if (space_has_newline) out.push_back(' ');
      else out.append(msg.substr(space, i - space));
      space = std::string_view::npos;
    }
    out.push_back(c);
  }
  return out;
}

std::optional<RawCommitFields> read_plain_commit(std::string_view object) {
  // libgit2 keeps texts as C strings: a NUL cuts them where git would not.
  if (object.find('\0') != std::string_view::npos) return std::nullopt;
  std::string_view rest = object, line;
  if (!next_line(rest, line) || !id_line(line, "tree ")) return std::nullopt;
  while (next_line(rest, line) && id_line(line, "parent ")) {}
  RawCommitFields f;
  std::string_view name;
  std::int64_t ignored = 0;
  if (!signature_line(line, "author ", name, ignored)) return std::nullopt;
  std::string_view unused;
  if (!next_line(rest, line) || !signature_line(line, "committer ", unused, f.time)) return std::nullopt;
  for (;;) {
    if (!next_line(rest, line)) return std::nullopt;  // no blank line before a message
    if (line.empty()) break;
    if (starts_with(line, "encoding ") || starts_with(line, "author ") || starts_with(line, "committer ") ||
        starts_with(line, "tree ") || starts_with(line, "parent "))
      return std::nullopt;
  }
  f.author = std::string(name);
  f.summary = commit_summary_of(rest);
  return f;
}

}  // namespace ostrel::search::commits
