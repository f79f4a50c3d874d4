/*
 * Turns service messages into events for the page. A status update is joined from its parts,
 * mapped to payload records, grouped by path and compared with the set cached for its repository,
 * which decides between a whole list and a difference. That cache in AppState is shared between
 * streams and has its own mutex. History entries go out in batches, proposed actions one
 * notification at a time. The loops call finish() only after next() has returned false.
 */
#include "commands/streams.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands {
namespace {

// Unset before false before true.
int rank(const std::optional<bool>& b) { return !b ? 0 : *b ? 2 : 1; }

// Compares every field that map_status_change_payload fills, so two records tie only when all of
// these are equal. Sorted lists can then be compared with ==, and the same records arriving in
// another order do not count as a change. A field added to the payload needs its line here too.
bool record_less(const StatusChangePayload& a, const StatusChangePayload& b) {
  if (a.path != b.path) return a.path < b.path;
  if (a.staged != b.staged) return !a.staged;
  if (a.change != b.change) return a.change < b.change;
  if (a.from_path != b.from_path) return a.from_path < b.from_path;  // nullopt sorts first
  if (rank(a.tracked) != rank(b.tracked)) return rank(a.tracked) < rank(b.tracked);
  if (rank(a.conflicted) != rank(b.conflicted)) return rank(a.conflicted) < rank(b.conflicted);
  if (a.additions != b.additions) return a.additions < b.additions;
  if (a.deletions != b.deletions) return a.deletions < b.deletions;
  return rank(a.binary) < rank(b.binary);
}

void report(const char* what, const std::string& text) { std::fprintf(stderr, "%s: %s\n", what, text.c_str()); }

}  // namespace

// Optional fields are filled only when they depart from the usual case: tracked appears only as
// false, conflicted and binary only as true, and the line counts only when not zero. Path bytes
// that are not valid UTF-8 are not copied, since JSON text must be UTF-8.
StatusChangePayload map_status_change_payload(const v1::FileChange& c) {
  StatusChangePayload p;
  if (c.has_path() && is_valid_utf8(c.path().raw())) p.path = c.path().raw();
  if (c.has_from_path() && is_valid_utf8(c.from_path().raw())) p.from_path = c.from_path().raw();
  p.change = static_cast<std::int32_t>(c.change());
  p.staged = c.staged();
  if (!c.tracked()) p.tracked = false;
  if (c.conflicted()) p.conflicted = true;
  if (c.additions() != 0) p.additions = c.additions();
  if (c.deletions() != 0) p.deletions = c.deletions();
  if (c.binary()) p.binary = true;
  return p;
}

ChangeSet group_status_changes_by_path(const std::vector<StatusChangePayload>& changes) {
  ChangeSet set;
  for (const auto& c : changes) set[c.path].push_back(c);
  for (auto& [path, list] : set) std::stable_sort(list.begin(), list.end(), record_less);
  return set;
}

// With a cached set of a and b, and a new one of an unchanged a plus c, the result has c in
// "changes", b in "removedPaths" and "replace" false. Without a cached set, or with whole_list, it
// has every record and "replace" true. The cache is updated in either case.
Json build_status_event_payload(StatusEventCache& cache, const std::string& repo_id, std::uint64_t seq,
                                const std::vector<StatusChangePayload>& changes, const std::string& head_ref,
                                bool whole_list) {
  ChangeSet grouped = group_status_changes_by_path(changes);
  std::optional<ChangeSet> previous;
  {
    // Taking the old set and storing the new one under one lock keeps two streams of a repository
    // from comparing against the same old set. The comparison and the JSON work use local data and
    // need no lock.
    std::lock_guard lock(cache.mu);
    auto it = cache.entries.find(repo_id);
    if (it != cache.entries.end()) previous = std::move(it->second);
    cache.entries[repo_id] = grouped;
  }
  Json out = Json::object();
  out["repoId"] = repo_id;
  out["seq"] = seq;
  auto whole = [&] {
    Json list = Json::array();
    for (const auto& c : changes) list.push_back(to_json(c));
    out["changes"] = std::move(list);
    out["headRef"] = head_ref;
    out["replace"] = true;
    return out;
  };
  if (!previous || whole_list) return whole();
  std::vector<std::string> removed;
  for (const auto& [path, list] : *previous)
    if (!grouped.count(path)) removed.push_back(path);  // map order is ascending byte order
  Json changed = Json::array();
  std::size_t changed_count = 0;
  for (const auto& [path, list] : grouped) {
    auto it = previous->find(path);
    // One differing record resends all records of its path, for example both the staged and the
    // unstaged one.
    if (it != previous->end() && it->second == list) continue;
    for (const auto& c : list) changed.push_back(to_json(c));
    changed_count += list.size();
  }
  // With nothing removed and every record changed, a difference would be as long as the list
  // itself, so the whole list goes out. An empty set following an empty set also lands here (0 >=
  // 0) and is sent as an empty replacing list.
  if (removed.empty() && changed_count >= changes.size()) return whole();
  out["changes"] = std::move(changed);
  out["headRef"] = head_ref;
  out["replace"] = false;
  if (!removed.empty()) out["removedPaths"] = removed;
  return out;
}

// Example: a status with changes_total 5 comes as 3 changes at offset 0 and 2 at offset 3. The
// first part is kept, the second matches because 3 changes are already gathered, and one event
// with all 5 is emitted.
void run_status_stream(AppState& app, MessageSource<v1::StatusUpdate>& stream) {
  std::uint64_t last = 0;
  bool first = true;
  v1::StatusUpdate update;
  // A status too large for one message comes as consecutive parts of one seq: each is gathered
  // here, and the page sees the whole.
  std::optional<v1::StatusUpdate> gathering;
  while (stream.next(update)) {
    if (update.changes_offset() > 0) {
      bool continues = gathering && gathering->seq() == update.seq() &&
                       update.changes_offset() == static_cast<std::uint32_t>(gathering->changes_size());
      // A part with another seq, or one that leaves a gap or repeats changes, discards what was
      // gathered; later parts are then skipped until one with offset 0 starts a new set.
      if (!continues) {
        gathering.reset();
        continue;
      }
      for (auto& c : *update.mutable_changes()) *gathering->add_changes() = std::move(c);
    } else {
      if (!take_status_seq(update.seq(), last)) continue;
      gathering = std::move(update);
    }
    if (static_cast<std::uint32_t>(gathering->changes_size()) < gathering->changes_total()) continue;
    update = std::move(*gathering);
    gathering.reset();
    // Advanced only once a set is complete, so a set broken off halfway can be sent again under
    // the same seq.
    last = update.seq();
    std::string repo_id = update.has_repo_id() ? update.repo_id().value() : std::string();
    std::vector<StatusChangePayload> changes;
    changes.reserve(update.changes_size());
    for (const auto& c : update.changes()) changes.push_back(map_status_change_payload(c));
    Json payload = build_status_event_payload(app.status_cache, repo_id, update.seq(), changes, update.head_ref(),
                                              /*whole_list=*/first);
    first = false;
    if (!app.events->emit("status:update", payload)) {
      // The page never saw this set: the next update must not be a difference against it.
      std::lock_guard lock(app.status_cache.mu);
      app.status_cache.entries.erase(repo_id);
    }
  }
  CallFailure end = stream.finish();
  if (end.status.ok() || stream.aborted()) return;
  if (auto r = app.events->emit("status:error", failure_json(failure_of(end))); !r)
    report("failed to emit status:error", r.error().message);
}

// Absent or empty optional values become null, while an empty summary stays an empty string.
// append_history_entry_text writes the same record by hand, so a change to a key, its order or its
// null rule belongs in both.
Json map_history_entry(const v1::HistoryEntry& e) {
  Json j = Json::object();
  j["repo_id"] = e.has_repo_id() ? Json(e.repo_id().value()) : Json(nullptr);
  j["commit_id"] = e.commit_id();
  j["summary"] = e.summary();
  j["author"] = e.author().empty() ? Json(nullptr) : Json(e.author());
  j["timestamp"] = e.timestamp();
  j["refs"] = std::vector<std::string>(e.refs().begin(), e.refs().end());
  j["parents"] = std::vector<std::string>(e.parents().begin(), e.parents().end());
  j["is_merge"] = e.is_merge();
  j["is_ai_authored"] = e.is_ai_authored();
  j["ai_signature"] = e.ai_signature().empty() ? Json(nullptr) : Json(e.ai_signature());
  j["page_token"] = e.page_token().empty() ? Json(nullptr) : Json(e.page_token());
  return j;
}

namespace {

// A JSON string as dump() writes it (invalid UTF-8 replaced); plain printable ASCII needs no
// escaping and is copied as it is, which ids and tokens always are.
void append_json_string(std::string& out, std::string_view s) {
  // Bytes from 0x80 up fail this test whether char is signed (they are negative) or unsigned (they
  // exceed 0x7f), so non-ASCII text takes the dump() path. An empty string passes and gives two
  // quotes.
  bool plain = std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
  if (!plain) {
    out += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += s;
  out += '"';
}

void append_json_string_or_null(std::string& out, std::string_view s) {
  if (s.empty()) out += "null";
  else append_json_string(out, s);
}

template <class Texts>
void append_json_strings(std::string& out, const Texts& texts) {
  out += '[';
  bool first = true;
  for (const auto& t : texts) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, t);
  }
  out += ']';
}

}  // namespace

void append_history_entry_text(std::string& out, const v1::HistoryEntry& e) {
  out += "{\"repo_id\":";
  if (e.has_repo_id()) append_json_string(out, e.repo_id().value());
  else out += "null";
  out += ",\"commit_id\":";
  append_json_string(out, e.commit_id());
  out += ",\"summary\":";
  append_json_string(out, e.summary());
  out += ",\"author\":";
  append_json_string_or_null(out, e.author());
  out += ",\"timestamp\":";
  out += std::to_string(e.timestamp());
  out += ",\"refs\":";
  append_json_strings(out, e.refs());
  out += ",\"parents\":";
  append_json_strings(out, e.parents());
  out += e.is_merge() ? ",\"is_merge\":true" : ",\"is_merge\":false";
  out += e.is_ai_authored() ? ",\"is_ai_authored\":true" : ",\"is_ai_authored\":false";
  out += ",\"ai_signature\":";
  append_json_string_or_null(out, e.ai_signature());
  out += ",\"page_token\":";
  append_json_string_or_null(out, e.page_token());
  out += '}';
}

// Sends entries in groups of kBatch: 120 entries give two events of 50 during the stream and one
// of 20 after a clean end. If the stream fails or is aborted, the last partial group is not sent;
// a failed emit ends the run at once.
void run_history_stream(AppState& app, MessageSource<v1::HistoryEntry>& stream) {
  constexpr std::size_t kBatch = 50;
  Json batch = Json::array();
  v1::HistoryEntry entry;
  while (stream.next(entry)) {
    batch.push_back(map_history_entry(entry));
    if (batch.size() == kBatch) {
      if (auto r = app.events->emit("history:update_batch", batch); !r) {
        report("failed to emit history:update_batch", r.error().message);
        return;
      }
      batch = Json::array();
    }
  }
  CallFailure end = stream.finish();
  if (stream.aborted()) return;
  if (end.status.ok()) {
    if (!batch.empty())
      if (auto r = app.events->emit("history:update_batch", batch); !r)
        report("failed to emit final history:update_batch", r.error().message);
    return;
  }
  if (auto r = app.events->emit("history:error", failure_json(failure_of(end))); !r)
    report("failed to emit history:error", r.error().message);
}

// A missing repository id becomes an empty string here, not null as in a history entry.
Json proposed_actions_payload(const v1::ProposedActionsNotification& note) {
  Json actions = Json::array();
  for (const auto& a : note.actions()) {
    Json j = Json::object();
    j["category"] = a.category();
    j["description"] = a.description();
    j["guideOnly"] = a.guide_only();
    j["name"] = a.name();
    j["primaryLabel"] = a.primary_label();
    j["run"] = a.run();
    j["severity"] = a.severity();
    actions.push_back(std::move(j));
  }
  Json out = Json::object();
  out["actions"] = std::move(actions);
  out["repoId"] = note.has_repo_id() ? note.repo_id().value() : std::string();
  return out;
}

// A failed emit of an update is ignored and reading goes on. The error event is sent before the
// result is returned, so the page hears of an UNAVAILABLE end even if the caller opens a new
// stream.
bool run_proposed_actions_stream(AppState& app, MessageSource<v1::ProposedActionsNotification>& stream) {
  v1::ProposedActionsNotification note;
  while (stream.next(note)) (void)app.events->emit("proposed_actions:update", proposed_actions_payload(note));
  CallFailure end = stream.finish();
  if (end.status.ok() || stream.aborted()) return false;
  if (auto r = app.events->emit("proposed_actions:error", failure_json(failure_of(end))); !r)
    report("failed to emit proposed_actions:error", r.error().message);
  return end.status.error_code() == grpc::StatusCode::UNAVAILABLE;
}

}  // namespace ostrel::desktop::commands
