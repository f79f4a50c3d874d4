/*
 * Reduces a change list to a text that can be compared for equality. Both digest builders collect
 * pointers to the records and hand them to `feed_records`, which sorts them and writes each into a
 * `Sha256` that already holds the framed head or base text. The other two functions join plain
 * text without hashing.
 */
#include "status/fingerprint.h"

#include <algorithm>
#include <tuple>

#include "status/hash.h"

namespace ostrel::git_core::status {

namespace {

using gitclient::v1::FileChange;

std::string_view path_text(const FileChange& c) {
  return c.has_path() ? std::string_view(c.path().display_hint()) : "";
}
std::string_view from_text(const FileChange& c) {
  return c.has_from_path() ? std::string_view(c.from_path().display_hint()) : "";
}

// Holds the same fields that `feed_records` hashes. Records that tie in the sort are therefore
// identical in the digest, and input order can't affect it; a field hashed but left out here would
// break that.
auto record_key(const FileChange& c) {
  return std::make_tuple(path_text(c), from_text(c), static_cast<int32_t>(c.change()), c.staged(), c.tracked(),
                         c.conflicted(), c.additions(), c.deletions(), c.binary());
}

void feed_records(Sha256& h, std::vector<const FileChange*> refs) {
  std::sort(refs.begin(), refs.end(),
            [](const FileChange* a, const FileChange* b) { return record_key(*a) < record_key(*b); });
  for (const FileChange* c : refs) {
    h.byte(0);
    h.framed(path_text(*c));
    h.framed(from_text(*c));
    h.i32le(static_cast<int32_t>(c->change()));
    h.byte(c->staged() ? 1 : 0);
    h.byte(c->tracked() ? 1 : 0);
    h.byte(c->conflicted() ? 1 : 0);
    h.i32le(c->additions());
    h.i32le(c->deletions());
    h.byte(c->binary() ? 1 : 0);
  }
}

}  // namespace

std::string build_status_fingerprint(std::string_view head, const std::vector<FileChange>& changes) {
  Sha256 h;
  h.framed(head);
  std::vector<const FileChange*> refs;
  refs.reserve(changes.size());
  for (const auto& c : changes) refs.push_back(&c);
  feed_records(h, std::move(refs));
  return h.hex();
}

std::string build_status_snapshot_fingerprint(std::string_view base, std::size_t skip,
                                              const std::vector<FileChange>& changes) {
  // With no extra records the base comes back unhashed, so a snapshot without additions compares
  // equal to its base.
  if (changes.size() == skip) return std::string(base);
  Sha256 h;
  h.framed(base);
  std::vector<const FileChange*> refs;
  for (std::size_t i = skip; i < changes.size(); ++i) refs.push_back(&changes[i]);
  feed_records(h, std::move(refs));
  return h.hex();
}

std::unordered_map<std::string, std::string> build_snapshot_entry_fingerprints(
    const std::vector<EffectiveEntry>& entries) {
  std::unordered_map<std::string, std::string> out;
  out.reserve(entries.size());
  for (const auto& e : entries) {
    auto [it, inserted] = out.try_emplace(e.path, e.probe_signature);
    // Two entries of one path with signatures "s1" and "s2" give "s1,s2"; swapping them changes
    // the text.
    if (!inserted) it->second += "," + e.probe_signature;
  }
  return out;
}

std::string clean_status_text(const Summary& summary) {
  std::string t = summary.head_ref;
  // Pushed as a character because appending the literal "\0" would add nothing. Head "main", no
  // changes and not dirty gives 8 bytes: "main", NUL, "0", NUL, "0".
  t.push_back('\0');
  t += std::to_string(summary.change_count);
  t.push_back('\0');
  t.push_back(summary.dirty ? '1' : '0');
  return t;
}

}  // namespace ostrel::git_core::status
