/*
 * Asks the indexer which paths changed and folds its answer into a status change list as hints. A
 * probe runs either directly through `fetch_indexer_entries` or in the background, where
 * `start_indexer_probe` queues it and `finish_indexer_probe` collects it. The entries can then be
 * checked against git by `drop_settled_indexer_entries` and appended by `merge_snapshot_entries`.
 * The channel and the cooldown after a failure live in the context's status caches, guarded by one
 * mutex. Most failures simply mean no hints.
 */
#include "status/indexer_probe.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>
#include <unordered_set>

#include "context/context.h"
#include "status/store.h"
#include "base/libgit2.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/endpoints.h"

namespace ostrel::git_core::status {

namespace {

// "http://host:port" or "https://host:port" with an optional trailing "/", or the indexer's private
// socket ("unix:/abs/path"); nothing else is an endpoint this client can dial.
bool is_endpoint_uri(std::string_view addr) {
  std::string_view rest;
  if (addr.starts_with(kUnixAddressPrefix)) return addr.size() > kUnixAddressPrefix.size() && addr[5] == '/';
  if (addr.substr(0, 7) == "http://") {
    rest = addr.substr(7);
  } else if (addr.substr(0, 8) == "https://") {
    rest = addr.substr(8);
  } else {
    return false;
  }
  // One trailing slash is tolerated; a second one is left in `rest` and rejected by the loop
  // below.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return false;
  for (char c : rest) {
    if (c <= ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == 0x7f) return false;
  }
  std::size_t colon = rest.rfind(':');
  std::size_t bracket = rest.rfind(']');
  // A colon before the closing bracket is part of an IPv6 address: "[::1]" has no port,
  // "[::1]:8080" has one. The port itself is optional.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    std::string_view port = rest.substr(colon + 1);
    // Five digits at most also keep `std::stoul` below from overflowing.
    if (port.empty() || port.size() > 5) return false;
    for (char c : port) {
      if (c < '0' || c > '9') return false;
    }
    if (std::stoul(std::string(port)) > 65535) return false;
    if (colon == 0) return false;
  }
  return true;
}

std::shared_ptr<grpc::Channel> probe_channel(ServiceContext& ctx, const std::string& address) {
  auto& st = status_caches(ctx).indexer_probe;
  std::lock_guard lock(st.mu);
  // One channel is reused across probes and replaced when the address changes. A probe still using
  // the old one keeps it alive through its shared pointer.
  if (!st.channel || st.channel_addr != address) {
    st.channel = make_backend_channel(address);
    st.channel_addr = address;
  }
  return st.channel;
}

}  // namespace

SnapshotKind snapshot_kind_from_proto(int32_t value) {
  switch (value) {
    case gitclient::v1::SNAPSHOT_CHANGE_KIND_CREATED: return SnapshotKind::Created;
    case gitclient::v1::SNAPSHOT_CHANGE_KIND_MODIFIED: return SnapshotKind::Modified;
    case gitclient::v1::SNAPSHOT_CHANGE_KIND_REMOVED: return SnapshotKind::Removed;
    case gitclient::v1::SNAPSHOT_CHANGE_KIND_RENAMED: return SnapshotKind::Renamed;
    case gitclient::v1::SNAPSHOT_CHANGE_KIND_CLOSED_AFTER_ACCESS: return SnapshotKind::Closed;
    default: return SnapshotKind::Other;
  }
}

std::string indexer_address() {
  // Cooldown and channel are matched by comparing address text, so both forms have to be brought
  // to one spelling here.
  std::string address = client_address_from_env(kIndexerEndpoint);
  // The indexer listens on the bare "host:port" form of the same variable; both name one address.
  if (address.find("://") == std::string::npos && !address.starts_with(kUnixAddressPrefix))
    address = "http://" + address;
  return address;
}

bool should_skip_indexer_probe(ServiceContext& ctx, const std::string& address) {
  auto& st = status_caches(ctx).indexer_probe;
  std::lock_guard lock(st.mu);
  // The cooldown holds only for the address that failed, so a changed address is tried at once. It
  // ends exactly at `until`.
  return st.indexer_addr && *st.indexer_addr == address && st.until && ctx.clock->steady_now() < *st.until;
}

void note_indexer_probe_failure(ServiceContext& ctx, const std::string& address) {
  auto until = ctx.clock->steady_now() + kProbeCooldown;
  spdlog::debug("indexer probe failed; applying cooldown indexer_addr={} until=+{}s", address,
                std::chrono::duration_cast<std::chrono::seconds>(kProbeCooldown).count());
  auto& st = status_caches(ctx).indexer_probe;
  std::lock_guard lock(st.mu);
  st.indexer_addr = address;
  st.until = until;
}

void note_indexer_probe_success(ServiceContext& ctx, const std::string& address) {
  auto& st = status_caches(ctx).indexer_probe;
  std::lock_guard lock(st.mu);
  st.indexer_addr = address;
  st.until.reset();
}

std::optional<std::vector<SnapshotEntry>> fetch_indexer_entries(ServiceContext& ctx, const std::string& repo_id,
                                                                const std::optional<std::string>& path_hint,
                                                                std::chrono::milliseconds caller_limit) {
  const std::string address = indexer_address();
  if (should_skip_indexer_probe(ctx, address)) return std::nullopt;
  if (!is_endpoint_uri(address)) {
    note_indexer_probe_failure(ctx, address);
    return std::nullopt;
  }
  // Remembers whose limit is the shorter one, because only running into the probe's own limit may
  // count against the indexer. Equal limits count as the probe's own.
  const bool caller_first = caller_limit < kProbeOwnLimit;
  IndexerServiceClient client(probe_channel(ctx, address));
  grpc::ClientContext rpc_ctx;
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + (caller_first ? caller_limit : kProbeOwnLimit));
  gitclient::v1::IndexerSnapshotRequest req;
  req.set_repo_id(repo_id);
  req.set_path_hint(path_hint.value_or(""));
  auto reader = client.stub().GetSnapshot(&rpc_ctx, req);
  gitclient::v1::IndexerSnapshotResponse msg;
  bool any_message = false, seen_snapshot = false;
  std::string snapshot_repo;
  std::vector<gitclient::v1::SnapshotChange> gathered;
  while (reader->Read(&msg)) {
    any_message = true;
    if (!msg.has_snapshot()) continue;
    // The first snapshot message decides which repository the whole stream is about; later ids are
    // not compared.
    if (!seen_snapshot) {
      seen_snapshot = true;
      snapshot_repo = msg.snapshot().repo_id();
    }
    for (const auto& c : msg.snapshot().changes()) gathered.push_back(c);
  }
  grpc::Status st = reader->Finish();
  if (st.error_code() == grpc::StatusCode::DEADLINE_EXCEEDED && caller_first) {
    return std::nullopt;  // cut off by the caller's limit: not the indexer's failure
  }
  // A stream that broke after at least one message still counts as a success, and the changes
  // gathered so far are used.
  if (!st.ok() && !any_message) {
    note_indexer_probe_failure(ctx, address);
    return std::nullopt;
  }
  note_indexer_probe_success(ctx, address);
  std::vector<SnapshotEntry> out;
  // An answer about another repository is discarded, yet the indexer did respond, so no cooldown
  // follows.
  if (seen_snapshot && snapshot_repo == repo_id) {
    for (const auto& c : gathered) {
      if (c.path().empty()) continue;
      out.push_back({c.path(), snapshot_kind_from_proto(static_cast<int32_t>(c.kind()))});
    }
  }
  // A returned list is thus never empty; callers see "nothing" in one form only.
  if (out.empty()) return std::nullopt;
  return out;
}

PendingIndexerProbe start_indexer_probe(ServiceContext& ctx, const std::string& repo_id, const std::string& tree) {
  // Checked here as well as in the fetch, so that no job is queued during a cooldown.
  if (should_skip_indexer_probe(ctx, indexer_address())) return {};
  auto answer = std::make_shared<std::promise<std::optional<std::vector<SnapshotEntry>>>>();
  PendingIndexerProbe pending{answer->get_future()};
  try {
    // The job holds `ctx` by reference, so the context must outlive it, while the id and path are
    // copied. The promise is owned by the job: if the job is destroyed unrun, the future reports a
    // broken promise, which `finish_indexer_probe` handles.
    bool queued = ctx.probes.post([&ctx, answer, repo_id, tree](std::stop_token) {
      try {
        answer->set_value(fetch_indexer_entries(ctx, repo_id, tree));
      } catch (...) { answer->set_exception(std::current_exception()); }
    });
    if (!queued) return {};  // the service is stopping
  } catch (const std::system_error& e) {
    // No thread to spare: the hints are only hints, the snapshot goes without them.
    spdlog::warn("indexer probe not started: {}", e.what());
    return {};
  }
  return pending;
}

std::optional<std::vector<SnapshotEntry>> finish_indexer_probe(PendingIndexerProbe& probe) {
  // Covers a probe that was never started and one already collected, since `get` leaves the future
  // invalid. Other exceptions thrown by the fetch are rethrown to the caller.
  if (!probe.result.valid()) return std::nullopt;
  try {
    return probe.result.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // dropped unrun by a stopping service
  }
}

// Keeps only the entries that git itself reports as changed. When the repository can't be opened
// or listed, all entries are dropped, since none can be confirmed.
void drop_settled_indexer_entries(const std::string& repo_path, std::vector<SnapshotEntry>& entries) {
  if (entries.empty()) return;
  auto repo = open_repository(repo_path);
  if (!repo) {
    entries.clear();
    return;
  }
  // One status pass limited to exactly these paths (literal, so no entry reads as a pattern).
  std::vector<char*> paths;
  paths.reserve(entries.size());
  // These pointers reach into the strings of `entries`, which must stay unmodified until the
  // status list is built.
  for (auto& e : entries) paths.push_back(e.path.data());
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  // Without recursion a new folder would be reported as "dir/" and the entry "dir/a.txt" would
  // find no match. Ignored files are not requested, so entries for them fall away.
  opts.flags =
      GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS | GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
  opts.pathspec = {paths.data(), paths.size()};
  git_status_list* raw_list = nullptr;
  if (git_status_list_new(&raw_list, repo->get(), &opts) != 0) {
    git_error_clear();
    entries.clear();
    return;
  }
  git::StatusListPtr list(raw_list);
  std::unordered_set<std::string> changed;
  for (std::size_t i = 0, n = git_status_list_entrycount(list.get()); i < n; ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    // Either delta may be null when only one side changed. Old and new names are both collected,
    // so an entry for either end of a rename survives.
    for (const git_diff_delta* d : {e->head_to_index, e->index_to_workdir}) {
      if (!d) continue;
      if (d->old_file.path) changed.insert(d->old_file.path);
      if (d->new_file.path) changed.insert(d->new_file.path);
    }
  }
  std::erase_if(entries, [&](const SnapshotEntry& e) { return !changed.count(e.path); });
}

void merge_snapshot_entries(const std::string& tree, std::vector<gitclient::v1::FileChange>& changes,
                            std::vector<SnapshotEntry> entries) {
  std::unordered_set<std::string> listed;
  listed.reserve(changes.size() + entries.size());
  for (const auto& c : changes) {
    // Indexer paths are text while git's are raw bytes, so the raw path is converted before the
    // two are compared.
    if (c.has_path()) listed.insert(lossy_utf8(c.path().raw()));
  }
  for (auto& e : entries) {
    // Skips paths git already listed and repeats within `entries`; the first entry of a path wins.
    // New records go behind the existing ones, whose positions don't change.
    if (!listed.insert(e.path).second) continue;
    gitclient::v1::FileChange fc;
    fc.mutable_path()->set_raw(e.path);
    fc.mutable_path()->set_display_hint(e.path);
    int32_t change = 2;
    switch (e.kind) {
      case SnapshotKind::Created: change = 1; break;
      case SnapshotKind::Removed: change = 3; break;
      case SnapshotKind::Renamed: change = 4; break;
      // Modified, Closed and Other all end up as 2.
      default: change = 2; break;
    }
    fc.set_change(static_cast<gitclient::v1::FileChangeKind>(change));
    if (e.kind == SnapshotKind::Removed) {
      fc.set_size(0);
    } else {
      struct stat st;
      // Adds a slash only where one is needed: "/r" and "/r/" both give "/r/a" for "a". An empty
      // tree leaves the path relative.
      std::string full = tree.empty() || tree.back() == '/' ? tree + e.path : tree + "/" + e.path;
      // A file that can't be examined, perhaps gone since the indexer saw it, gets size 1, which
      // keeps it apart from the 0 of a removal.
      fc.set_size(::stat(full.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 1);
    }
    fc.set_tracked(e.kind != SnapshotKind::Created);
    changes.push_back(std::move(fc));
  }
}

std::optional<std::filesystem::path> indexer_snapshot_path(const ServiceContext& ctx, std::string_view repo_id) {
  // An id with a slash would name a file in some other folder, so it gives no path. Id "abc" maps
  // to "indexer/abc.json" under the run directory.
  if (ctx.run_dir.empty() || repo_id.find('/') != std::string_view::npos) return std::nullopt;
  return ctx.run_dir / "indexer" / (std::string(repo_id) + ".json");
}

}  // namespace ostrel::git_core::status
