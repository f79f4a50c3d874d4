/*
 * Turns NUL-separated git listings into candidate entries, cached ids and modes, and line counts.
 * Each parser walks its text with the same cursor: find the next NUL, take the record before it,
 * continue one byte after it. A last record without a NUL still counts, since the end of the text
 * stands in for it. Records that don't fit are passed over, so one bad record doesn't lose the
 * rest.
 */
#include "status/git_output.h"

#include <git2.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::git_core::status {

namespace {

// Status bits of one side letter of `git status --porcelain=v2`.
uint32_t staged_bits_of(char x) {
  switch (x) {
    case 'M': return kIndexModified;
    case 'A': return kIndexNew;
    case 'D': return kIndexDeleted;
    case 'R': return kIndexRenamed;
    case 'T': return kIndexTypechange;
    default: return 0;
  }
}
// Unlike the staged side, 'A' here sets two bits, because a path that is new only in the working
// tree column was added with intent to add.
uint32_t worktree_bits_of(char y) {
  switch (y) {
    case 'M': return kWtModified;
    case 'A': return kWtNew | kIntentToAdd;
    case 'D': return kWtDeleted;
    case 'R': return kWtRenamed;
    case 'T': return kWtTypechange;
    default: return 0;
  }
}

// An all-zero id is git's way of saying that a side has no object, so it gives none, as does text
// of the wrong length or with non-hex digits.
std::optional<git_oid> porcelain_oid(std::string_view hex) {
  git_oid id;
  if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, hex.data(), hex.size()) != 0) return std::nullopt;
  if (git_oid_is_zero(&id)) return std::nullopt;
  return id;
}

// Splits a field list of a porcelain v2 record: the first `n` space-separated fields, then the rest (the path).
std::vector<std::string_view> split_porcelain_fields(std::string_view rec, std::size_t n) {
  // Splitting stops after `n` separators so that spaces in a path survive: with `n` = 8, a record
  // ending in "my file.txt" yields nine parts, the last being that whole name. Too few separators
  // give an empty list, which fails the callers' count check. The parts are views into `rec`.
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t sp = rec.find(' ', pos);
    if (sp == std::string_view::npos) return {};
    out.push_back(rec.substr(pos, sp - pos));
    pos = sp + 1;
  }
  out.push_back(rec.substr(pos));
  return out;
}

}  // namespace

std::vector<CandidateEntry> parse_status_porcelain_z(std::string_view all, MetaCache& meta) {
  std::vector<CandidateEntry> out;
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\0', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view rec = all.substr(pos, end - pos);
    pos = end + 1;
    // Also guarantees that `substr(2)` below stays in range.
    if (rec.size() < 2) continue;
    if (rec[0] == '?') {
      out.push_back({std::string(rec.substr(2)), kWtNew});
    } else if (rec[0] == '1') {
      auto f = split_porcelain_fields(rec, 8);  // 1 XY sub mH mI mW hH hI path
      if (f.size() != 9 || f[1].size() != 2) continue;
      std::string path(f[8]);
      uint32_t bits = staged_bits_of(f[1][0]) | worktree_bits_of(f[1][1]);
      // A record with no known letter on either side is dropped before it can touch the meta
      // cache.
      if (!bits) continue;
      // An absent object is stored as an empty value rather than left out, so the cache tells "no
      // object" from "not looked up".
      meta.head_oids[path] = porcelain_oid(f[6]);
      meta.index_oids[path] = porcelain_oid(f[7]);
      // Modes are written in octal: "100644" is parsed to 33188. Text that is no number leaves the
      // path without a cached mode.
      uint32_t mode = 0;
      if (std::from_chars(f[4].data(), f[4].data() + f[4].size(), mode, 8).ec == std::errc{})
        meta.index_modes[path] = mode;
      // The path is moved away here, so the cache writes that use it as a key must come first.
      out.push_back({std::move(path), bits});
    } else if (rec[0] == 'u') {
      auto f = split_porcelain_fields(rec, 10);  // u XY sub m1 m2 m3 mW h1 h2 h3 path
      if (f.size() != 11) continue;
      std::string path(f[10]);
      meta.index_oids[path] = std::nullopt;  // no stage-0 entry
      // The two side letters are not read: each kind of conflict becomes the same single bit.
      out.push_back({std::move(path), kConflicted});
    }
  }
  return out;
}

void parse_untracked_z(std::string_view all, std::vector<CandidateEntry>& entries) {
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\0', pos);
    if (end == std::string_view::npos) end = all.size();
    if (end > pos) entries.push_back({std::string(all.substr(pos, end - pos)), kWtNew});
    pos = end + 1;
  }
}

void parse_numstat_z(std::string_view all, StatsMap& stats) {
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t end = all.find('\0', pos);
    if (end == std::string_view::npos) end = all.size();
    std::string_view rec = all.substr(pos, end - pos);
    pos = end + 1;
    // Only the first two tabs separate fields, so a tab inside the name stays in it. "12\t3\ta.c"
    // has them at 2 and 4, giving 12 additions, 3 deletions and "a.c". A missing first tab carries
    // over into `t2`, so one check covers both.
    std::size_t t1 = rec.find('\t'), t2 = t1 == std::string_view::npos ? t1 : rec.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) continue;
    LineStats s;
    auto a = rec.substr(0, t1), d = rec.substr(t1 + 1, t2 - t1 - 1);
    std::from_chars(a.data(), a.data() + a.size(), s.additions);  // "-" (binary) leaves 0
    std::from_chars(d.data(), d.data() + d.size(), s.deletions);
    stats[std::string(rec.substr(t2 + 1))] = s;
  }
}

}  // namespace ostrel::git_core::status
