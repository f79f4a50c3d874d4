#include "history/listing_index.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <chrono>

#include "base/git_runner.h"
#include "base/text.h"
#include "history/caches.h"
#include "history/page.h"
#include "history/walks.h"
#include "context/context.h"

namespace ostrel::git_core::history {
namespace {

std::filesystem::path index_cwd(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  return workdir ? workdir : git_repository_path(repo);
}

bool is_commit_id(std::string_view s) {
  return (s.size() == 40 || s.size() == 64) && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string index_key(std::string_view repo_id, std::string_view revision) {
  return std::string(repo_id) + '\0' + std::string(revision);
}

// "<time> <id>" lines of git's walk of the listing, in its order: rev-list, as `git log`'s
// formatting reads every commit whole, three times as long at 250,000 commits.
Result<std::shared_ptr<const ListingIndex>> read_index(ServiceContext& ctx, git_repository* repo,
                                                       std::string_view revision, std::string snapshot) {
  auto args = build_history_log_args(std::nullopt, "", revision);
  if (!args) return internal_error("Git log failed");
  (*args)[0] = "rev-list";
  (*args)[1] = "--timestamp";
  auto out = run_git_query_bytes(ctx, index_cwd(repo), std::move(*args));
  if (!out) return internal_error("Git log failed");
  auto index = std::make_shared<ListingIndex>();
  index->snapshot = std::move(snapshot);
  index->revision = std::string(revision);
  std::string_view text = *out;
  std::size_t first_line = text.find('\n');
  if (text.substr(0, first_line).size() - text.find(' ') - 1 == 64) index->id_size = 64;
  index->ids.reserve(text.size());
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    std::string_view id = line.substr(space + 1);
    if (id.size() != index->id_size || !is_commit_id(id)) continue;
    index->ids.append(id);
    index->times.push_back(parse_i64(line.substr(0, space)).value_or(0));
  }
  return std::shared_ptr<const ListingIndex>(std::move(index));
}

}  // namespace

std::optional<std::size_t> ListingIndex::find(std::string_view commit) const {
  if (commit.size() != id_size) return std::nullopt;
  for (std::size_t i = 0; i < size(); ++i)
    if (id(i) == commit) return i;
  return std::nullopt;
}

std::optional<PagePlace> parse_page_place(std::string_view token) {
  if (!token.starts_with(kHistoryAtPrefix)) return std::nullopt;
  std::string_view rest = token.substr(kHistoryAtPrefix.size());
  PagePlace place;
  if (rest == "end") {
    place.kind = PagePlace::Kind::kEnd;
    return place;
  }
  if (rest.starts_with('@')) {
    auto time = parse_i64(rest.substr(1));
    if (!time || rest.size() < 2 || rest.find_first_not_of("0123456789-", 1) != std::string_view::npos)
      return std::nullopt;
    place.kind = PagePlace::Kind::kTime;
    place.time = *time;
    return place;
  }
  if (is_commit_id(rest)) {
    place.kind = PagePlace::Kind::kCommit;
    place.commit = std::string(rest);
    return place;
  }
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), place.position);
  if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return place;
}

Result<std::size_t> page_start(const ListingIndex& index, const PagePlace& place, uint32_t page_size) {
  const std::size_t total = index.size();
  const std::size_t last_start = total > page_size ? total - page_size : 0;
  auto centred = [&](std::size_t at) { return std::min(last_start, at > page_size / 2 ? at - page_size / 2 : 0); };
  switch (place.kind) {
    case PagePlace::Kind::kPosition: return static_cast<std::size_t>(std::min<uint64_t>(place.position, total));
    case PagePlace::Kind::kEnd: return last_start;
    case PagePlace::Kind::kCommit: {
      auto at = index.find(place.commit);
      if (!at) return with_reason(not_found(std::string(kCommitNotInListingText)), ErrorReason::kNotInListing);
      return centred(*at);
    }
    case PagePlace::Kind::kTime: {
      std::size_t at = 0;
      while (at < total && index.times[at] > place.time) ++at;
      return centred(std::min(at, total > 0 ? total - 1 : 0));
    }
  }
  return std::size_t{0};
}

std::shared_ptr<const ListingIndex> ListingIndexes::find(std::string_view repo_id, std::string_view revision,
                                                         std::string_view snapshot) {
  std::lock_guard lock(mu_);
  std::string key = index_key(repo_id, revision);
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->first != key || it->second->snapshot != snapshot) continue;
    kept_.splice(kept_.begin(), kept_, it);
    return kept_.front().second;
  }
  return nullptr;
}

void ListingIndexes::keep(std::string repo_id, std::shared_ptr<const ListingIndex> index) {
  std::lock_guard lock(mu_);
  std::string key = index_key(repo_id, index->revision);
  // An older state of the same listing lists what no page will ask for again.
  kept_.remove_if([&](const auto& kept) { return kept.first == key; });
  kept_.emplace_front(std::move(key), std::move(index));
  while (kept_.size() > kLimit) kept_.pop_back();
}

Result<std::shared_ptr<const ListingIndex>> listing_index(ServiceContext& ctx, git_repository* repo,
                                                          std::string_view repo_id, std::string_view revision) {
  std::string snapshot = listing_snapshot(repo);
  auto& kept = history_caches(ctx).listing_indexes;
  if (auto found = kept.find(repo_id, revision, snapshot)) return found;
  auto started = std::chrono::steady_clock::now();
  auto read = read_index(ctx, repo, revision, std::move(snapshot));
  if (!read) return read.error();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  spdlog::info("Read the order of a listing of {} commits in {}ms", (*read)->size(), ms.count());
  kept.keep(std::string(repo_id), *read);
  return *read;
}

Result<> stream_index_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                              const ListingIndex& index, std::size_t start, uint32_t count,
                              const std::function<void(gitclient::v1::HistoryEntry&&)>& sink) {
  const std::size_t end = std::min(index.size(), start + count);
  if (start >= end) return success();
  std::string input;
  input.reserve((end - start) * (index.id_size + 1));
  for (std::size_t i = start; i < end; ++i) {
    input.append(index.id(i));
    input += '\n';
  }
  GitRun run;
  run.args = {"log", std::string(kHistoryLogFormat), "--no-walk=unsorted", "--stdin"};
  run.cwd = index_cwd(repo);
  run.read_only = true;
  run.input = std::move(input);
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error("Git log failed");
  auto labels_entry = history_caches(ctx).commit_branches.get(std::string(repo_id));
  const BranchIndex* labels = labels_entry && *labels_entry ? labels_entry->get() : nullptr;
  WalkToken token;
  token.snapshot = index.snapshot;
  token.listing = index.revision;
  std::size_t position = start;
  std::string_view text = r.out;
  while (!text.empty() && position < end) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    gitclient::v1::HistoryEntry entry;
    if (!parse_history_line(line, entry)) continue;
    // git answers in the order asked; a line out of place would give the page a wrong token.
    if (entry.commit_id() != index.id(position)) return internal_error("Git log failed");
    entry.mutable_repo_id()->set_value(std::string(repo_id));
    if (labels) {
      labels->names_of(entry.commit_id(), [&](const std::string& name) { entry.add_refs(name); });
    }
    token.position = ++position;
    token.last_commit = entry.commit_id();
    entry.set_page_token(format_walk_token(token));
    sink(std::move(entry));
  }
  if (position != end) return internal_error("Git log failed");
  return success();
}

Result<> stream_page_at(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                        std::string_view page_token, std::string_view revision,
                        const std::function<void(gitclient::v1::HistoryEntry&&)>& sink) {
  auto place = parse_page_place(page_token);
  if (!place) return internal_error("Git log failed");
  auto index = listing_index(ctx, repo, repo_id, revision);
  if (!index) return index.error();
  auto start = page_start(**index, *place, page_size);
  if (!start) return start.error();
  return stream_index_entries(ctx, repo, repo_id, **index, *start, page_size, sink);
}

}  // namespace ostrel::git_core::history
