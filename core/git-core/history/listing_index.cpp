#include "history/listing_index.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "base/git_runner.h"
#include "base/text.h"
#include "history/branch_index.h"
#include "history/first_page.h"
#include "history/caches.h"
#include "base/libgit2.h"
#include "history/page.h"
#include "history/walks.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "context/context.h"
#include "history/date_order.h"
#include "refstore/ref_listing.h"

namespace ostrel::git_core::history {
namespace {

std::filesystem::path index_cwd(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  return workdir ? workdir : git_repository_path(repo);
}

}  // namespace

std::optional<std::string> all_listing_tips(ServiceContext& ctx, git_repository* repo) {
  // Elsewhere `--all` takes more than the common references: a linked worktree's own ones and
  // every worktree's HEAD, or references this reader does not read.
  if (git_repository_is_worktree(repo)) return std::nullopt;
  const std::filesystem::path common = git_repository_commondir(repo);
  std::error_code ec;
  if (std::filesystem::exists(common / "reftable", ec) || ec) return std::nullopt;
  if (!std::filesystem::is_empty(common / "worktrees", ec) && !ec) return std::nullopt;
  auto hidden = [](std::string_view name) {
    for (std::string_view pattern : kHiddenFromAllRefs) {
      if (pattern.ends_with("/*") ? name.starts_with(pattern.substr(0, pattern.size() - 1)) : name == pattern)
        return true;
    }
    return false;
  };
  for (std::string_view pattern : kHiddenFromAllRefs) {
    // Only a folder's "*" or a whole name reads the same here as in git's pattern matching.
    std::string_view stem = pattern.ends_with("/*") ? pattern.substr(0, pattern.size() - 2) : pattern;
    if (stem.find_first_of("*?[\\") != std::string_view::npos) return std::nullopt;
  }
  refstore::PackedRefsCache& cache = refstore::packed_refs_cache(ctx);
  std::vector<refstore::RefRecord> refs;
  if (refstore::list_refs(cache, repo, "refs/", refs) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  std::string tips;
  tips.reserve((refs.size() + 1) * (GIT_OID_HEXSZ + 1));
  std::unordered_set<std::string> seen;
  seen.reserve(refs.size() + 1);
  auto add = [&](const git_oid& oid) {
    std::string hex = oid_hex(oid);
    if (!seen.insert(hex).second) return;  // git walks a commit from its first mention
    tips += hex;
    tips += '\n';
  };
  for (const refstore::RefRecord& r : refs) {
    if (hidden(r.name)) continue;
    std::optional<git_oid> target = r.target;
    std::string symbolic = r.symbolic;
    // A symbolic reference counts as what it names; one that names nothing is left out, as git
    // leaves out a broken reference.
    for (int depth = 0; !target && !symbolic.empty(); ++depth) {
      if (depth == 5 || !symbolic.starts_with("refs/")) return std::nullopt;
      std::optional<refstore::RefRecord> next;
      if (refstore::find_ref(cache, repo, symbolic, next) < 0) {
        git_error_clear();
        return std::nullopt;
      }
      if (!next) break;
      target = next->target;
      symbolic = next->symbolic;
    }
    if (target) add(*target);
  }
  std::optional<git_oid> head;
  if (!follow_head(ctx, repo, head)) return std::nullopt;
  if (head) add(*head);  // an unborn HEAD adds nothing
  return tips;
}

bool follow_head(ServiceContext& ctx, git_repository* repo, std::optional<git_oid>& target) {
  target.reset();
  // Through the service's read of the references; libgit2's look-up of a packed branch would
  // parse the whole packed file again.
  std::string text;
  if (read_whole_file(std::filesystem::path(git_repository_path(repo)) / "HEAD", text) != 0) return true;
  std::optional<refstore::RefRecord> head = refstore::parse_loose_ref(text, "HEAD");
  refstore::PackedRefsCache& cache = refstore::packed_refs_cache(ctx);
  for (int depth = 0; head && !head->target && !head->symbolic.empty(); ++depth) {
    if (depth == 5 || !head->symbolic.starts_with("refs/")) return false;
    std::string name = head->symbolic;
    if (refstore::find_ref(cache, repo, name, head) < 0) {
      git_error_clear();
      return false;
    }
  }
  if (head) target = head->target;
  return true;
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
  if (is_full_object_id(rest)) {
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

namespace {

std::string walk_key(std::string_view repo_id, bool from_start, std::string_view listing) {
  std::string key(repo_id);
  key += '\0';
  key += from_start ? 's' : 'r';
  key += listing;
  return key;
}

// The most tips given to git for which a first page is read beside its order.
constexpr std::ptrdiff_t kMostTipsBeside = 512;

// The git of a first page: the order's arguments with a count, so the same commits in the same
// order, from the same tips where the order is given them. None for a listing git would refuse.
std::optional<GitRun> first_page_run(bool from_start, std::string_view listing, uint32_t page_size, uint64_t skip,
                                     const std::optional<std::string>& tips) {
  std::string skipped = std::string(kHistorySkipPrefix) + std::to_string(skip);
  auto args = from_start ? build_history_log_args(page_size, listing, "")
                         : build_history_log_args(page_size, skip ? skipped : "", listing);
  if (!args) return std::nullopt;
  if (tips) {
    *args = {"-c", "core.warnAmbiguousRefs=false", "log", std::string(kHistoryLogFormat), std::string(kHistoryOrder)};
    args->push_back("-n" + std::to_string(page_size));
    if (skip) args->push_back("--skip=" + std::to_string(skip));
    args->insert(args->end(), {"--ignore-missing", "--stdin"});
  }
  std::string joined;
  for (const auto& a : *args) joined += (joined.empty() ? "" : " ") + a;
  spdlog::info("Reading a first page beside its order: git {}", joined);
  GitRun run;
  run.args = std::move(*args);
  run.read_only = true;
  // A page is read whole: one write instead of one a commit.
  run.env = {{"GIT_FLUSH", "0"}};
  run.input = tips;
  return run;
}

}  // namespace

bool listing_kept(ServiceContext& ctx, std::string_view repo_id, bool from_start, std::string_view listing,
                  std::string_view snapshot) {
  return history_caches(ctx).walks.find(walk_key(repo_id, from_start, listing), snapshot) != nullptr;
}

Result<std::shared_ptr<HistoryWalk>> listing_walk(ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                                                  bool from_start, std::string_view listing,
                                                  const std::string& snapshot, WalkStart* start) {
  return history_caches(ctx).walks.find_or_start_unread(
      walk_key(repo_id, from_start, listing), snapshot, [&] { return listing_snapshot(repo); },
      start ? &start->snapshot : nullptr,
      [&](std::string_view known) -> Result<std::shared_ptr<HistoryWalk>> {
        auto args = from_start ? build_history_log_args(std::nullopt, listing, "")
                               : build_history_log_args(std::nullopt, "", listing);
        if (!args) return internal_error("Git log failed");
        // The order alone, "<time> <id>" lines: rev-list, as `git log`'s formatting reads every
        // commit whole, three times as long at 250,000 commits. A page reads its own commits.
        (*args)[0] = "rev-list";
        (*args)[1] = "--timestamp";
        if (from_start && listing.starts_with("ts:")) args->push_back("HEAD");
        // An empty `known` is read once the page's git has started, but before the tips of all
        // references: a walk is never kept at a snapshot newer than the references it lists.
        const bool all = !from_start && listing == "ALL";
        std::string at(known);
        if (at.empty() && (all || !start)) at = listing_snapshot(repo);
        std::optional<std::string> tips;
        if (all) tips = all_listing_tips(ctx, repo);
        if (tips) {
          // The same tips in the same order as `--all`, read here: git reads tens of thousands of
          // loose reference files several times slower, and its first line waits for them all.
          // Each is a full id, which git need not look up as a reference name too.
          *args = {"-c",          "core.warnAmbiguousRefs=false", "rev-list",
                   "--timestamp", std::string(kHistoryOrder),     "--ignore-missing",
                   "--stdin"};
        }
        std::string joined;
        for (const auto& a : *args) joined += (joined.empty() ? "" : " ") + a;
        spdlog::info("Reading the order of a listing: git {}", joined);
        GitRun run;
        run.args = std::move(*args);
        run.cwd = index_cwd(repo);
        run.read_only = true;
        // Into a pipe git would otherwise write (and wake this reader) once per commit.
        run.env = {{"GIT_FLUSH", "0"}};
        std::string why;
        // git's start reads every tip it is given (7 us each): past a few hundred that, not the
        // start of a process, is the first page's cost, and a page read beside would pay it twice
        // on the same cores. Such a page waits for the order's first entries instead.
        // A small listing's first page is read here, as git would print it: no git to start.
        std::optional<std::vector<std::string>> graph_order;
        const bool in_process =
            start && (start->text = in_process_first_page(ctx, repo, from_start, listing, start->page_size, start->skip,
                                                          tips, &graph_order))
                         .has_value();
        const bool beside =
            in_process || (start && (!tips || std::count(tips->begin(), tips->end(), '\n') <= kMostTipsBeside));
        if (beside && !in_process) {
          auto page = first_page_run(from_start, listing, start->page_size, start->skip, tips);
          if (!page) return internal_error("Git log failed");
          page->cwd = run.cwd;
          page->opened = repo;  // started here and now, unlike the order's git below
          start->page = start_git_stream(ctx, *page, &why);
          if (!start->page) return internal_error("Failed to spawn git log: " + why);
        }
        // git's start would read most of the history for them; the graph says them at once.
        if (start && !beside)
          start->ids = graph_order ? std::move(graph_order)
                                   : first_in_date_order(ctx, repo, *tips, start->skip, start->page_size);
        // Read while the page's git runs; the order's git reads the references after it.
        if (at.empty()) at = listing_snapshot(repo);
        if (tips) run.input = std::move(*tips);
        if (beside || (start && start->ids)) {
          // The order's git starts in the walk's own thread once the page is answered (HeldOrder):
          // on two cores it would slow the page's git and its sending, and only the pages that
          // follow want it.
          return HistoryWalk::start(
              [&ctx, run = std::move(run)] {
                std::string failed;
                auto git = start_git_stream(ctx, run, &failed);
                if (!git) spdlog::warn("Failed to spawn git log: {}", failed);
                return git;
              },
              at, std::string(listing), true);
        }
        auto git = start_git_stream(ctx, run, &why);
        if (!git) return internal_error("Failed to spawn git log: " + why);
        return HistoryWalk::start(std::move(git), at, std::string(listing));
      });
}

Result<std::shared_ptr<const ListingIndex>> listing_index(ServiceContext& ctx, git_repository* repo,
                                                          std::string_view repo_id, std::string_view revision) {
  auto started = std::chrono::steady_clock::now();
  auto walk = listing_walk(ctx, repo, repo_id, false, revision, listing_snapshot(repo));
  if (!walk) return walk.error();
  auto whole = HistoryWalk::whole(*walk);
  if (!whole) return whole.error();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  spdlog::info("The order of a listing of {} commits was ready in {}ms", (*whole)->size(), ms.count());
  return whole;
}

namespace {

// The most entries read ahead of a page: the deeper a page, the more pages follow it, so a listing
// paged to its end starts git about once per this many entries, while a first page reads its own.
constexpr std::size_t kMostReadAhead = 2000;

// Splits git's output into one view per line; false unless it holds exactly `count`.
bool split_git_lines(std::string_view text, std::size_t count, std::vector<std::string_view>& out) {
  while (!text.empty() && out.size() < count) {
    const std::size_t nl = text.find('\n');
    out.push_back(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return out.size() == count && text.empty();
}

// git's lines for entries [start, start + ids.size()) of the walk, kept or read with the next ones.
// Lines another listing of the repository read lately are taken from there; git reads the rest.
// It needs of the service only git and the kept walks: a read ahead may run it while the
// service's other tables go.
Result<std::shared_ptr<const ListingLines>> listing_lines(const GitContext& ctx, HistoryWalks& walks,
                                                          const std::filesystem::path& cwd, std::string_view repo_id,
                                                          HistoryWalk& walk, std::size_t start,
                                                          const std::vector<std::string>& ids) {
  // Kept lines are the order's own except where a first page was read beside an order that the
  // references moved under: those list other commits, and are read again.
  auto kept_lines = [&]() -> std::shared_ptr<const ListingLines> {
    auto kept = walk.lines_at(start, ids.size());
    if (!kept) return nullptr;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      std::string_view line = kept->line(start - kept->start + i);
      if (!line.starts_with(ids[i]) || line.size() == ids[i].size() || line[ids[i].size()] != '\0') return nullptr;
    }
    return kept;
  };
  if (auto kept = kept_lines()) return kept;
  std::lock_guard reading(walk.reading_lines());
  if (auto kept = kept_lines()) return kept;
  const std::size_t ahead = std::clamp(start, ids.size(), std::max(ids.size(), kMostReadAhead));
  std::vector<std::string> wanted = ahead > ids.size() ? walk.listed(start, ahead) : ids;
  if (wanted.size() < ids.size()) wanted = ids;

  // Ends once what was read is offered (or the read failed).
  struct Marked {
    HistoryWalks* walks = nullptr;
    std::list<HistoryWalks::LinesRead>::iterator read;
    Marked() = default;
    Marked(const Marked&) = delete;
    Marked& operator=(const Marked&) = delete;
    ~Marked() {
      if (walks) walks->end_read(read);
    }
  } mark;
  // Once a read under way of any of these commits has offered its lines: they are taken from
  // there. Until this read is offered, others that ask for its commits wait for it in turn.
  mark.read = walks.begin_read(repo_id, wanted);
  mark.walks = &walks;
  std::vector<std::string_view> found(wanted.size());
  std::size_t left = wanted.size();
  const std::vector<std::shared_ptr<const ListingLines>> shared = walks.shared_lines(repo_id);
  if (!shared.empty()) {
    // Every line of every stretch offered is looked up here, so the key is hashed by its first
    // hex digits alone: ids are evenly spread, and the whole id still decides equality.
    struct IdHash {
      std::size_t operator()(std::string_view id) const {
        uint64_t h = 0;
        std::memcpy(&h, id.data(), std::min(id.size(), sizeof h));
        return std::hash<uint64_t>{}(h ^ id.size());
      }
    };
    std::unordered_map<std::string_view, std::size_t, IdHash> place;
    place.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) place.emplace(wanted[i], i);
    const std::size_t id_size = wanted.front().size();
    for (const auto& stretch : shared) {
      for (std::size_t j = 0; j < stretch->size() && left > 0; ++j) {
        std::string_view line = stretch->line(j);
        // A line begins with its commit's id and a NUL.
        if (line.size() <= id_size || line[id_size] != '\0') continue;
        auto it = place.find(line.substr(0, id_size));
        if (it == place.end() || !found[it->second].empty()) continue;
        found[it->second] = line;
        --left;
      }
      if (left == 0) break;
    }
  }

  std::string out;
  if (left > 0) {
    std::vector<std::size_t> missing;
    missing.reserve(left);
    std::string input;
    input.reserve(left * (wanted.front().size() + 1));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (!found[i].empty()) continue;
      missing.push_back(i);
      input += wanted[i];
      input += '\n';
    }
    GitRun run;
    // Each id is a full one: without the warning git would look for references of its name, a
    // dozen file look-ups for every commit of the listing.
    run.args = {"-c",     "core.warnAmbiguousRefs=false", "log", std::string(kHistoryLogFormat), "--no-walk=unsorted",
                "--stdin"};
    run.cwd = cwd;
    run.read_only = true;
    run.input = std::move(input);
    GitResult r = run_git(ctx, run);
    if (!r.ok()) return internal_error("Git log failed");
    out = std::move(r.out);
    std::vector<std::string_view> read;
    read.reserve(missing.size());
    // One line per commit asked, in the order asked; anything else is no listing of them.
    if (!split_git_lines(out, missing.size(), read)) return internal_error("Git log failed");
    for (std::size_t k = 0; k < missing.size(); ++k) found[missing[k]] = read[k];
  }

  auto lines = std::make_shared<ListingLines>();
  lines->start = start;
  std::size_t bytes = 0;
  for (std::string_view line : found) bytes += line.size() + 1;
  lines->text.reserve(bytes);
  lines->line_starts.reserve(found.size());
  for (std::string_view line : found) {
    lines->line_starts.push_back(static_cast<uint32_t>(lines->text.size()));
    lines->text += line;
    lines->text += '\n';
  }
  walk.keep_lines(lines);
  walks.share_lines(repo_id, lines);
  return std::shared_ptr<const ListingLines>(std::move(lines));
}

}  // namespace

Result<> stream_listing_entries(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, HistoryWalk& walk,
                                WalkToken base, const std::vector<std::string>& ids,
                                const std::function<void(gitclient::v1::HistoryEntry&&)>& sink, bool read_ahead,
                                const std::shared_ptr<const BranchIndex>* labels) {
  if (ids.empty()) return success();
  const std::filesystem::path cwd = index_cwd(repo);
  HistoryWalks& walks = history_caches(ctx).walks;
  auto lines = listing_lines(ctx, walks, cwd, repo_id, walk, base.position, ids);
  if (!lines) return lines.error();
  const ListingLines& read = **lines;
  // A listing paged on past its first page reads the stretch after this one while this page is
  // made and sent, so that its next pages find their lines read rather than wait for git. What
  // the read ahead fails to read, the page that needs it reads (and fails) itself.
  const std::size_t next = read.start + read.size();
  if (read_ahead && base.position > 0 && !walk.lines_at(next, 1)) {
    const GitContext& git = ctx;
    walk.read_ahead([&git, &walks, &walk, cwd, id = std::string(repo_id), next, count = ids.size()] {
      std::vector<std::string> ahead = walk.listed(next, count);
      if (!ahead.empty()) (void)listing_lines(git, walks, cwd, id, walk, next, ahead);
    });
  }
  const std::size_t offset = base.position - read.start;
  // Labels from the index while it is current; otherwise the page's commits are labelled alone.
  auto index = labels ? *labels : BranchSequencer::current(ctx, repo, repo_id);
  std::vector<gitclient::v1::HistoryEntry> entries;
  if (!index) entries.reserve(ids.size());
  // One entry made again for each line: a sink that moves it away leaves in its place the storage
  // of one it sent before (a batch keeps those it cleared), so a page's strings are written into
  // storage already held rather than allocated once an entry.
  gitclient::v1::HistoryEntry entry;
  std::size_t made = 0;
  for (; made < ids.size(); ++made) {
    entry.Clear();
    if (!parse_history_line(read.line(offset + made), entry)) return internal_error("Git log failed");
    // git answers in the order asked; a line out of place would give the page a wrong token.
    if (entry.commit_id() != ids[made]) return internal_error("Git log failed");
    entry.mutable_repo_id()->mutable_value()->assign(repo_id.data(), repo_id.size());
    base.position += 1;
    base.last_commit = entry.commit_id();
    write_walk_token(base, *entry.mutable_page_token());
    if (index) {
      index->names_of(entry.commit_id(), [&](const std::string& name) { entry.add_refs(name); });
      sink(std::move(entry));
    } else {
      entries.push_back(std::move(entry));
    }
  }
  if (made != ids.size()) return internal_error("Git log failed");
  if (!index) {
    std::unordered_map<std::string, std::vector<std::string>> names;
    if (int rc = label_commits(ctx, repo, ids, names); rc < 0)
      return internal_error("Failed to read the references: " + libgit2_error_text(last_libgit2_error(rc)));
    for (auto& e : entries) {
      if (auto it = names.find(e.commit_id()); it != names.end())
        for (auto& name : it->second) e.add_refs(name);
      sink(std::move(e));
    }
  }
  return success();
}

Result<> stream_first_page(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, HistoryWalk& walk,
                           StreamedProcess* page, std::string out, WalkToken base, uint32_t page_size,
                           const std::function<void(gitclient::v1::HistoryEntry&&)>& sink,
                           const std::shared_ptr<const BranchIndex>& labels) {
  std::vector<std::string> ids;
  {
    // A view that asks for the same page meanwhile waits for these lines instead of reading them.
    std::lock_guard reading(walk.reading_lines());
    auto lines = std::make_shared<ListingLines>();
    lines->start = base.position;
    if (page) {
      while (page->read(out)) {}
      if (page->wait() != 0) return internal_error("Git log failed");
    }
    std::string_view text = out;
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      std::string_view id = line.substr(0, line.find('\0'));
      if (!is_full_object_id(id) || line.size() == id.size()) return internal_error("Git log failed");
      ids.emplace_back(id);
      lines->line_starts.push_back(static_cast<uint32_t>(lines->text.size()));
      lines->text += line;
      lines->text += '\n';
    }
    if (ids.size() > page_size) return internal_error("Git log failed");
    if (!ids.empty()) {
      walk.keep_lines(lines);
      history_caches(ctx).walks.share_lines(repo_id, lines);
    }
  }
  return stream_listing_entries(ctx, repo, repo_id, walk, std::move(base), ids, sink, false, &labels);
}

Result<> stream_page_at(ServiceContext& ctx, git_repository* repo, std::string_view repo_id, uint32_t page_size,
                        std::string_view page_token, std::string_view revision,
                        const std::function<void(gitclient::v1::HistoryEntry&&)>& sink) {
  auto place = parse_page_place(page_token);
  if (!place) return internal_error("Git log failed");
  WalkToken base;
  base.snapshot = listing_snapshot(repo);
  base.listing = std::string(revision);
  if (place->kind == PagePlace::Kind::kPosition) {
    // A place by count needs the order only as far as its page.
    auto walk = listing_walk(ctx, repo, repo_id, false, revision, base.snapshot);
    if (!walk) return walk.error();
    auto ids = (*walk)->read(place->position, page_size);
    if (!ids) return ids.error();
    base.position = place->position;
    return stream_listing_entries(ctx, repo, repo_id, **walk, std::move(base), *ids, sink);
  }
  auto walk = listing_walk(ctx, repo, repo_id, false, revision, base.snapshot);
  if (!walk) return walk.error();
  auto index = HistoryWalk::whole(*walk);
  if (!index) return index.error();
  auto start = page_start(**index, *place, page_size);
  if (!start) return start.error();
  std::vector<std::string> ids;
  for (std::size_t i = *start; i < std::min((*index)->size(), *start + page_size); ++i) ids.push_back((*index)->id(i));
  base.snapshot = (*index)->snapshot;
  base.position = *start;
  return stream_listing_entries(ctx, repo, repo_id, **walk, std::move(base), ids, sink);
}

}  // namespace ostrel::git_core::history
