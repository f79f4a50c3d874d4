/*
 * Turns the packed-refs file into reference tables and keeps the text and tables per repository
 * for as long as the file's stat data vouches for them. A request goes through `current`, which
 * stats the file, reuses or rereads its text and returns the repository's entry. `snapshot` then
 * parses that text into a table, either whole or cut to one prefix by binary search when the
 * header says the file is sorted. Tables and texts are handed out as shared pointers, so a
 * caller's copy outlives a later reread or eviction. The entries, counters and cached tables share
 * one mutex, which is let go only while the file is read.
 */
#include "refstore/packed_refs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/file_time.h"

namespace ostrel::git_core::refstore {
namespace {

constexpr std::size_t kHexLength = GIT_OID_HEXSZ;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One pass over the digits: a file of tens of thousands of lines spends its time here.
bool read_oid(std::string_view hex, git_oid* out) {
  // The exact length keeps every index in the loop below inside `hex`.
  if (hex.size() != kHexLength) return false;
  for (std::size_t i = 0; i < GIT_OID_RAWSZ; ++i) {
    const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // Two digits make one byte: "a3" gives 10 << 4 | 3 = 163.
    out->id[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

// A missing file is a normal state, not an error: the stamp then keeps its defaults and `*error`
// stays 0.
PackedRefsStamp stamp_of(const std::filesystem::path& file, int* error) {
  PackedRefsStamp s;
  struct stat st {};
  *error = 0;
  if (::stat(file.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) *error = errno;
    return s;
  }
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = nanoseconds(st.st_mtim);
  s.ctime_ns = nanoseconds(st.st_ctim);
  return s;
}

}  // namespace

PackedRefs parse_packed_refs(std::string_view text) {
  PackedRefs out;
  // One slot per line is an upper bound on the entries, so the vector does not grow while parsing.
  out.refs.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() == '#') {
      // Only a header before the first entry speaks for the file, as git reads it.
      constexpr std::string_view kHeader = "# pack-refs with:";
      if (out.refs.empty() && line.starts_with(kHeader)) {
        // Spaces on both ends let each trait be matched as a whole word, so "fully-peeled" alone
        // does not count as " peeled ".
        std::string traits = " " + std::string(line.substr(kHeader.size())) + " ";
        out.fully_peeled = traits.find(" fully-peeled ") != std::string::npos;
        out.peeled_tags = out.fully_peeled || traits.find(" peeled ") != std::string::npos;
      }
      continue;
    }
    if (line.front() == '^') {
      git_oid peeled;
      // A "^" line has no name of its own, so its id goes to the entry last added; with no entry
      // yet it is dropped.
      if (!out.refs.empty() && read_oid(line.substr(1), &peeled)) out.refs.back().peeled = peeled;
      continue;
    }
    // At least one character of name must follow the id and its space: with 40 digits, the
    // shortest line taken has 42 characters.
    if (line.size() <= kHexLength + 1 || line[kHexLength] != ' ') continue;
    PackedRef ref;
    if (!read_oid(line.substr(0, kHexLength), &ref.oid)) continue;
    ref.name = std::string(line.substr(kHexLength + 1));
    out.refs.push_back(std::move(ref));
  }
  // git writes the file sorted, each name once; an older writer may not have.
  const auto strictly_before = [](const PackedRef& a, const PackedRef& b) { return a.name < b.name; };
  // Looks for a neighbour that is not strictly before the next, which finds equal names as well as
  // names out of order.
  const bool sorted_once =
      std::adjacent_find(out.refs.begin(), out.refs.end(), [&](const PackedRef& a, const PackedRef& b) {
        return !strictly_before(a, b);
      }) == out.refs.end();
  if (sorted_once) return out;
  // The stable sort keeps equal names in file order, so the first line of a repeated name is the
  // one that stays.
  std::stable_sort(out.refs.begin(), out.refs.end(), strictly_before);
  out.refs.erase(std::unique(out.refs.begin(), out.refs.end(),
                             [](const PackedRef& a, const PackedRef& b) { return a.name == b.name; }),
                 out.refs.end());
  return out;
}

// Relies on `refs` being sorted, as names sharing a prefix then stand together. The pointers lead
// into `refs` and are equal when nothing matches.
std::pair<const PackedRef*, const PackedRef*> PackedRefs::with_prefix(std::string_view prefix) const {
  auto first = std::lower_bound(refs.begin(), refs.end(), prefix,
                                [](const PackedRef& r, std::string_view p) { return std::string_view(r.name) < p; });
  auto last = first;
  while (last != refs.end() && std::string_view(last->name).starts_with(prefix)) ++last;
  return {refs.data() + (first - refs.begin()), refs.data() + (last - refs.begin())};
}

// Reads only the header line, to learn whether the text may be searched in place and where its
// entries begin.
PackedText::PackedText(std::string file_text) : text(std::move(file_text)) {
  constexpr std::string_view kHeader = "# pack-refs with:";
  if (!std::string_view(text).starts_with(kHeader)) return;
  const std::size_t nl = text.find('\n');
  std::string_view traits = std::string_view(text).substr(0, nl).substr(kHeader.size());
  if (traits.ends_with('\r')) traits.remove_suffix(1);
  sorted = (" " + std::string(traits) + " ").find(" sorted ") != std::string::npos;
  body = nl == std::string::npos ? text.size() : nl + 1;
}

std::size_t PackedText::entry_at_or_after(std::size_t pos) const {
  auto next_line = [&](std::size_t at) {
    const std::size_t nl = text.find('\n', at);
    return nl == std::string::npos ? text.size() : nl + 1;
  };
  if (pos < body) pos = body;
  // A position inside a line moves to the next one, while a line's first byte stays. With `body` 0
  // and lines of 50 bytes, 50 stays and 51 becomes 100.
  if (pos > body && pos < text.size() && text[pos - 1] != '\n') pos = next_line(pos);
  // "^" lines belong to the entry before them.
  while (pos < text.size() && (text[pos] == '^' || text[pos] == '#' || text[pos] == '\n')) pos = next_line(pos);
  return std::min(pos, text.size());
}

// The name is a view into `text` and must not outlive it; a line that is no entry gives an empty
// one.
std::string_view PackedText::name_at(std::size_t entry) const {
  const std::size_t nl = text.find('\n', entry);
  std::string_view line =
      std::string_view(text).substr(entry, nl == std::string::npos ? std::string::npos : nl - entry);
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() <= kHexLength + 1 || line[kHexLength] != ' ') return {};
  return line.substr(kHexLength + 1);
}

// Binary search over byte offsets rather than lines, so no line index is needed. It holds only for
// text whose entries are sorted by name.
std::size_t PackedText::lower_bound(std::string_view name) const {
  // Entries that begin before `lo` sort before `name`; those that begin at `hi` or later do not.
  std::size_t lo = body, hi = text.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::size_t entry = entry_at_or_after(mid);
    if (entry >= hi) {
      // No entry begins between `mid` and `hi`, so that half is ruled out; `mid` is below `hi`, so
      // the range still shrinks.
      hi = mid;
      continue;
    }
    if (name_at(entry) < name) {
      const std::size_t nl = text.find('\n', entry);
      lo = nl == std::string::npos ? text.size() : nl + 1;
    } else {
      hi = entry;
    }
  }
  // `lo` may stand on the "^" line of the entry just passed, which is skipped here.
  return entry_at_or_after(lo);
}

std::string_view PackedText::slice(std::string_view prefix) const {
  const std::size_t first = lower_bound(prefix);
  std::size_t last = first;
  while (last < text.size() && name_at(last).starts_with(prefix)) {
    const std::size_t nl = text.find('\n', last);
    // Stepping to the next entry takes the current one's "^" line into the slice, so its peeled id
    // is not lost.
    last = entry_at_or_after(nl == std::string::npos ? text.size() : nl + 1);
  }
  return std::string_view(text).substr(first, last - first);
}

std::string_view PackedText::name_at_or_after(std::string_view name) const {
  const std::size_t entry = lower_bound(name);
  return entry < text.size() ? name_at(entry) : std::string_view();
}

// Call with `lock` held; it is held again on every return. The entry belongs to the map, so the
// pointer is good only until the lock is released.
PackedRefsCache::Entry* PackedRefsCache::current(const std::filesystem::path& common_dir, int* error,
                                                 std::unique_lock<std::mutex>& lock) {
  const std::filesystem::path file = common_dir / "packed-refs";
  const std::string key = common_dir.lexically_normal().string();
  int stat_error = 0;
  PackedRefsStamp stamp = stamp_of(file, &stat_error);
  if (stat_error) {
    *error = stat_error;
    return nullptr;
  }
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.settled && it->second.stamp == stamp) {
    it->second.used = ++use_count_;
    *error = 0;
    return &it->second;
  }
  // Other callers need not wait for the disk. The map may change meanwhile, so `it` is not used
  // after this and the entry is looked up again by key.
  lock.unlock();
  const auto read_at = clock_->wall_now();
  std::string text;
  if (stamp.exists) {
    if (int rc = read_whole_file(file, text); rc != 0) {
      // A file that went away between the stat and the read counts as one without entries.
      if (rc != ENOENT) {
        *error = rc;
        lock.lock();
        return nullptr;
      }
      text.clear();
    }
  }
  auto fresh = std::make_shared<PackedText>(std::move(text));
  lock.lock();
  // The stamp taken before the read describes what was read unless the file changed meanwhile;
  // then the next call sees a different stamp and reads again.
  const int64_t read_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(read_at.time_since_epoch()).count();
  // A file changed under two seconds before the read may change again within the same timestamp
  // tick. Modified at 10.0 s and read at 11.5 s, it is kept unsettled and read again at the next
  // call; read at 12.0 s, it is settled.
  const bool settled = !stamp.exists || read_ns - stamp.mtime_ns >= 2'000'000'000;
  ++reads_;
  // Only a new repository pushes out another, the one least recently used.
  if (entries_.size() >= kMaxRepositories && !entries_.count(key)) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    entries_.erase(oldest);
  }
  Entry& entry = entries_[key];
  // The same text read again keeps its tables and its generation.
  if (entry.text && entry.text->text == fresh->text) {
    // Taking the new stamp lets a file that was touched but not altered be reused without another
    // read.
    entry.stamp = stamp;
    entry.settled = settled;
    entry.used = ++use_count_;
    *error = 0;
    return &entry;
  }
  fresh->generation = ++generations_;
  // Replacing the whole entry also drops the tables parsed from the old text.
  entry = Entry{stamp, settled, ++use_count_, std::move(fresh), nullptr, {}};
  *error = 0;
  return &entry;
}

// The prefix is only a saving: for text not marked sorted, the whole table comes back, so the
// result may hold names outside it.
std::shared_ptr<const PackedRefs> PackedRefsCache::snapshot(const std::filesystem::path& common_dir, int* error,
                                                            std::string_view prefix) {
  std::unique_lock lock(mu_);
  Entry* entry = current(common_dir, error, lock);
  if (!entry) return nullptr;
  const PackedText& text = *entry->text;
  if (!prefix.empty() && text.sorted) {
    // A namespace is asked for again by every listing of it; a single name is one line.
    const bool keep = prefix.back() == '/';
    if (keep)
      if (auto found = entry->namespaces.find(std::string(prefix)); found != entry->namespaces.end())
        return found->second;
    // The header goes in front of the slice so that the parser still learns the file's peeling
    // traits.
    std::string part(std::string_view(text.text).substr(0, text.body));
    part += text.slice(prefix);
    auto table = std::make_shared<const PackedRefs>(parse_packed_refs(part));
    if (keep) {
      // A simple bound on the kept tables: the seventeenth namespace clears the sixteen before it.
      if (entry->namespaces.size() >= 16) entry->namespaces.clear();
      entry->namespaces.emplace(std::string(prefix), table);
    }
    return table;
  }
  // Parsed on first need and under the lock, so callers arriving together share one parse.
  if (!entry->table) entry->table = std::make_shared<const PackedRefs>(parse_packed_refs(text.text));
  return entry->table;
}

std::shared_ptr<const PackedText> PackedRefsCache::text(const std::filesystem::path& common_dir, int* error) {
  std::unique_lock lock(mu_);
  Entry* entry = current(common_dir, error, lock);
  return entry ? entry->text : nullptr;
}

uint64_t PackedRefsCache::reads() const {
  std::lock_guard lock(mu_);
  return reads_;
}

}  // namespace ostrel::git_core::refstore
