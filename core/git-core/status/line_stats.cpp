#include "status/line_stats.h"

#include <git2.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_set>

#include "context/context.h"
#include "base/git_runner.h"
#include "status/git_output.h"
#include "status/engine.h"
#include "status/store.h"
#include "status/content_text.h"
#include "ostrel/common/parallel.h"
#include "ostrel/common/tree_file.h"
#include "ostrel/git/clean_filters.h"
#include "status/attribute_sources.h"

namespace ostrel::git_core::status {

namespace {

struct SidePending {
  std::vector<std::string> paths;
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, std::pair<std::string, std::string>> keys;  // path -> (cache key, signature)
  void queue(const std::string& path) {
    if (seen.insert(path).second) paths.push_back(path);
  }
};

std::optional<std::string> stats_signature(StatusContext& scan, MetaCache& meta, const std::string& path,
                                           ChangeKind kind, bool staged) {
  if (staged) {
    switch (kind) {
      case ChangeKind::Added: {
        auto i = index_oid_for(scan, meta, path);
        if (i) return "added:index:" + oid_hex(*i);
        return std::nullopt;
      }
      case ChangeKind::Deleted: {
        auto h = head_oid_for(scan, meta, path);
        if (h) return "deleted:head:" + oid_hex(*h);
        return std::nullopt;
      }
      case ChangeKind::Modified: {
        auto h = head_oid_for(scan, meta, path);
        auto i = index_oid_for(scan, meta, path);
        if (h && i) return "modified:head:" + oid_hex(*h) + "|index:" + oid_hex(*i);
        return std::nullopt;
      }
      default: return std::nullopt;
    }
  }
  switch (kind) {
    case ChangeKind::Added:
      if (scan.workdir) return "added:worktree:" + worktree_probe_signature(meta, *scan.workdir, path);
      return std::nullopt;
    case ChangeKind::Deleted: {
      auto i = index_oid_for(scan, meta, path);
      if (i) return "deleted:index:" + oid_hex(*i);
      return std::nullopt;
    }
    case ChangeKind::Modified: {
      auto i = index_oid_for(scan, meta, path);
      if (i && scan.workdir) {
        return "modified:index:" + oid_hex(*i) + "|worktree:" + worktree_probe_signature(meta, *scan.workdir, path);
      }
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

struct FileLineCounter {
  StatsMap local;
  LineStats* current = nullptr;
};

int on_file(const git_diff_delta* delta, float, void* payload) {
  auto* c = static_cast<FileLineCounter*>(payload);
  const char* p = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
  c->current = p ? &c->local[p] : nullptr;
  return 0;
}

int on_line(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto* c = static_cast<FileLineCounter*>(payload);
  if (!c->current) return 0;
  if (line->origin == GIT_DIFF_LINE_ADDITION) ++c->current->additions;
  if (line->origin == GIT_DIFF_LINE_DELETION) ++c->current->deletions;
  return 0;
}

struct BlobCounter {
  LineStats stats;
};

int count_line(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto* c = static_cast<BlobCounter*>(payload);
  if (line->origin == GIT_DIFF_LINE_ADDITION) ++c->stats.additions;
  if (line->origin == GIT_DIFF_LINE_DELETION) ++c->stats.deletions;
  return 0;
}

BlobPtr lookup_blob(git_repository* repo, const std::optional<git_oid>& id) {
  git_blob* raw = nullptr;
  if (!id || git_blob_lookup(&raw, repo, &*id) != 0) {
    git_error_clear();
    return nullptr;
  }
  return BlobPtr(raw);
}

// One modified side counted from its two contents: the staged side diffs the HEAD blob against the
// index blob, the unstaged side the index blob against the file as git would store it.
struct ModifiedSide {
  const std::string* path = nullptr;
  bool staged = false;
  std::optional<git_oid> old_id, new_id;  // new_id for the staged side only
  // No attribute can reach the path (nor, on the unstaged side, a filter): neither is looked up.
  // So for a symbolic link, whatever its path matches: git gives links no attributes.
  bool plain = false;
  bool link = false;  // the old side is a symbolic link
  std::string key;
  std::optional<std::string> signature;
  std::optional<LineStats> stats;  // none when the batched diff must count it
};

// Statistics of one modified side, without walking the working tree (the clean filters applied to
// the file). None when the contents are not a blob and a regular file (a submodule, a symbolic
// link): the batched diff handles those.
std::optional<LineStats> count_modified_side(git_repository* repo, TreeEntryReader* tree, const ModifiedSide& side) {
  BlobCounter counter;
  git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
  BlobPtr old_blob = lookup_blob(repo, side.old_id);
  if (!old_blob) return std::nullopt;
  // A path no attribute reaches diffs by its content alone. Two plain buffers say so to libgit2:
  // given a blob it looks up the attributes of the path (or of "file" when none is given), which
  // costs more than the diff of a small file.
  auto counted = [&](const void* bytes, std::size_t size) -> std::optional<LineStats> {
    if (git_diff_buffers(git_blob_rawcontent(old_blob.get()),
                         static_cast<std::size_t>(git_blob_rawsize(old_blob.get())), nullptr, bytes, size, nullptr,
                         &opts, nullptr, nullptr, nullptr, count_line, &counter) != 0) {
      git_error_clear();
      return std::nullopt;
    }
    return counter.stats;
  };
  const char* as_path = side.path->c_str();
  if (side.staged) {
    BlobPtr new_blob = lookup_blob(repo, side.new_id);
    if (!new_blob) return std::nullopt;
    if (side.plain) {
      return counted(git_blob_rawcontent(new_blob.get()), static_cast<std::size_t>(git_blob_rawsize(new_blob.get())));
    }
    if (git_diff_blobs(old_blob.get(), as_path, new_blob.get(), as_path, &opts, nullptr, nullptr, nullptr, count_line,
                       &counter) != 0) {
      git_error_clear();
      return std::nullopt;
    }
    return counter.stats;
  }
  if (!tree) return std::nullopt;
  // Read beneath the tree, as git stores it: a link or a path beyond one has no text here.
  auto entry = tree->read(*side.path, kWorktreeReadLimit);
  // A link to a link: its text, no filter.
  if (!entry || entry->symlink != side.link) return std::nullopt;
  if (side.plain) return counted(entry->bytes.data(), entry->bytes.size());
  auto filtered = filter_to_odb(repo, old_blob.get(), *side.path, entry->bytes);
  if (!filtered) return std::nullopt;
  const std::string& bytes = *filtered;
  if (git_diff_blob_to_buffer(old_blob.get(), as_path, bytes.data(), bytes.size(), as_path, &opts, nullptr, nullptr,
                              nullptr, count_line, &counter) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return counter.stats;
}

// Sides per worker at the least: fewer are not worth a thread and a repository of its own.
constexpr std::size_t kSidesPerWorker = 256;
// Sides a worker takes at once: consecutive paths, mostly of one folder.
constexpr std::size_t kSidesPerTake = 32;

// Counts every side over a few workers, each with its own repository handle and tree reader
// (libgit2 objects are not shared between threads); the caller's thread uses the scan's.
void count_modified_sides(StatusContext& scan, std::vector<ModifiedSide>& sides) {
  const std::size_t workers =
      std::min({usable_cores(), std::size_t{8}, std::max<std::size_t>(1, sides.size() / kSidesPerWorker)});
  const std::string repo_path =
      git_repository_workdir(scan.repo) ? git_repository_workdir(scan.repo) : git_repository_path(scan.repo);
  std::atomic<std::size_t> next{0};
  run_in_parallel(workers, [&](std::size_t part) {
    RepoPtr own;
    git_repository* repo = scan.repo;
    if (part != 0) {
      auto opened = open_repository(repo_path);
      // A worker that cannot open the repository leaves its share to the others.
      if (!opened) return;
      own = std::move(*opened);
      repo = own.get();
    }
    std::optional<TreeEntryReader> tree;
    if (scan.workdir) tree.emplace(*scan.workdir);
    for (;;) {
      const std::size_t from = next.fetch_add(kSidesPerTake);
      if (from >= sides.size()) return;
      for (std::size_t i = from; i < std::min(sides.size(), from + kSidesPerTake); ++i) {
        sides[i].stats = count_modified_side(repo, tree ? &*tree : nullptr, sides[i]);
      }
    }
  });
}

// Whether git diffs the added or deleted side of `path` as binary by its attributes alone: their
// `diff` unset. A symbolic link has no attributes in git.
bool diff_unset(StatusContext& scan, MetaCache& meta, const std::string& path, ChangeKind kind, bool staged) {
  constexpr uint32_t kTypeMask = 0170000, kLink = 0120000;
  bool link = false;
  if (!staged && kind == ChangeKind::Added) {
    if (!scan.workdir) return false;
    auto st = stat_tree_entry(*scan.workdir, path);
    link = st && S_ISLNK(st->st_mode);
  } else if (staged && kind == ChangeKind::Deleted) {
    git_tree_entry* raw = nullptr;
    if (git_tree* tree = scan.head_tree(); tree && git_tree_entry_bypath(&raw, tree, path.c_str()) == 0) {
      TreeEntryHolder holder(raw);
      link = (static_cast<uint32_t>(git_tree_entry_filemode(raw)) & kTypeMask) == kLink;
    } else {
      git_error_clear();
    }
  } else {
    link = (index_mode_for(scan, meta, path) & kTypeMask) == kLink;
  }
  if (link) return false;
  const char* value = nullptr;
  if (git_attr_get(&value, scan.repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "diff") != 0) {
    git_error_clear();
    return false;
  }
  return GIT_ATTR_IS_FALSE(value);
}

// Fills the map from the cache or counts the side right away, or leaves it to `modified` (a side
// counted from its contents, on the workers) or to the batched diff.
void collect_path_for_side(StatusCaches& caches, StatusContext& scan, MetaCache& meta, AttributeSources& attributes,
                           const git::CleanFilters* filters, const std::string& path, uint32_t bits, ChangeKind kind,
                           bool staged, StatsMap& stats, SidePending& pending, SidePending& by_git,
                           std::vector<ModifiedSide>& modified) {
  const std::string& prefix = staged ? scan.staged_prefix : scan.unstaged_prefix;
  std::string key = prefix + path;
  auto sig = stats_signature(scan, meta, path, kind, staged);
  auto cached = [&]() -> bool {
    if (!sig) return false;
    auto hit = caches.diff_stats.get(key);
    if (!hit || hit->signature != *sig) return false;
    stats[path] = {hit->additions, hit->deletions};
    return true;
  };
  if (kind == ChangeKind::Added || kind == ChangeKind::Deleted) {
    if (cached()) return;
    std::optional<std::string> content;
    if (staged) {
      content = kind == ChangeKind::Added ? read_index_bytes(scan, meta, path) : read_head_bytes(scan, meta, path);
    } else {
      content = kind == ChangeKind::Added ? read_worktree_bytes(scan, meta, path) : read_index_bytes(scan, meta, path);
    }
    if (content) {
      if (auto lines = count_text_lines(*content)) {
        // A tracked text file git is told to diff as binary (`-diff`, `binary`) counts no line,
        // as in git's diff; the attribute says nothing of contents, so the answer is not kept
        // under their signature. An untracked file, which git diffs nowhere, counts its content.
        const bool tracked = staged || kind == ChangeKind::Deleted || (bits & kIntentToAdd);
        if (tracked && attributes.may_unset_diff(path) && diff_unset(scan, meta, path, kind, staged)) {
          stats[path] = LineStats{};
          return;
        }
        LineStats s = kind == ChangeKind::Added ? LineStats{*lines, 0} : LineStats{0, *lines};
        stats[path] = s;
        if (sig) caches.diff_stats.put(key, {*sig, s.additions, s.deletions});
        return;
      }
    }
  } else if (kind == ChangeKind::Modified) {
    if (cached()) return;
    if (!staged && scan.workdir) {
      // A tracked file whose place a repository of its own took: git diffs the file away and that
      // repository's commit in, as one "Subproject commit" line; libgit2 counts no such line.
      const uint32_t index_type = index_mode_for(scan, meta, path) & 0170000;
      auto wm = worktree_probe_metadata(meta, *scan.workdir, path);
      if (wm && S_ISDIR(wm->mode) && index_type != 0 && index_type != 0160000) {
        auto bytes = read_index_bytes(scan, meta, path);
        if (auto lines = bytes ? count_text_lines(*bytes) : std::nullopt) {
          const LineStats s{1, *lines};
          stats[path] = s;
          if (sig) caches.diff_stats.put(key, {*sig, s.additions, s.deletions});
          return;
        }
      }
    }
    // git compares the file after its clean filter, and reads no attribute file that is a link:
    // git counts those.
    const bool filtered = !staged && filters && !filters->none() && scan.workdir && !attributes.no_attributes(path) &&
                          filters->applies(path);
    if (filters && (filtered || (scan.workdir && !attributes.no_attributes(path) && attributes.linked_file_on(path)))) {
      if (sig) by_git.keys[path] = {key, *sig};
      by_git.queue(path);
      return;
    }
    if (!scan.git_fallback && (staged || scan.workdir)) {
      ModifiedSide side;
      side.path = &path;
      side.staged = staged;
      if (staged) {
        side.old_id = head_oid_for(scan, meta, path);
        side.new_id = index_oid_for(scan, meta, path);
      } else {
        side.old_id = index_oid_for(scan, meta, path);
      }
      if (side.old_id && (!staged || side.new_id)) {
        const bool index_link = (index_mode_for(scan, meta, path) & 0170000) == 0120000;
        side.link = !staged && index_link;
        side.plain = side.link || (staged && index_link) ||
                     (staged ? attributes.no_attributes(path) : attributes.no_filters(path));
        side.key = std::move(key);
        side.signature = std::move(sig);
        modified.push_back(std::move(side));
        return;
      }
    }
    if (sig) pending.keys[path] = {key, *sig};
  }
  pending.queue(path);
}

// `git diff --numstat` of a batch, for indexes libgit2 cannot read.
void numstat_from_git(ServiceContext& ctx, StatusContext& scan, const std::vector<std::string>& batch, bool staged,
                      StatsMap& stats) {
  GitRun run;
  run.args = {"diff", "--numstat", "-z", "--no-renames", "--no-color", "--no-ext-diff", "--no-textconv"};
  if (staged) run.args.push_back("--cached");
  run.args.push_back("--");
  run.args.insert(run.args.end(), batch.begin(), batch.end());
  run.cwd = scan.git_cwd;
  run.read_only = true;
  run.check_pins = false;
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return;
  parse_numstat_z(r.out, stats);
}

void run_batches(ServiceContext& ctx, StatusCaches& caches, StatusContext& scan, SidePending& pending, bool staged,
                 StatsMap& stats, bool by_git = false) {
  for (std::size_t start = 0; start < pending.paths.size(); start += kDiffBatch) {
    std::size_t end = std::min(pending.paths.size(), start + kDiffBatch);
    std::vector<std::string> batch(pending.paths.begin() + static_cast<std::ptrdiff_t>(start),
                                   pending.paths.begin() + static_cast<std::ptrdiff_t>(end));
    // The index loads here at the latest: one libgit2 cannot read leaves the batch to git.
    if (by_git || scan.git_fallback || !scan.index()) {
      if (scan.workdir) numstat_from_git(ctx, scan, batch, staged, stats);
    } else {
      std::vector<char*> specs;
      specs.reserve(batch.size());
      for (auto& p : batch) specs.push_back(p.data());
      git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
      // Paths are literal. A type change diffs as a deletion plus an addition, as git counts it.
      opts.flags = GIT_DIFF_DISABLE_PATHSPEC_MATCH;
      if (!staged) opts.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS;
      // A submodule at the recorded commit with work of its own in it counts no line, as in git
      // (a "-dirty" suffix would count one of each).
      opts.ignore_submodules = GIT_SUBMODULE_IGNORE_DIRTY;
      opts.pathspec.strings = specs.data();
      opts.pathspec.count = specs.size();
      git_diff* raw = nullptr;
      int rc = staged ? git_diff_tree_to_index(&raw, scan.repo, scan.head_tree(), scan.index(), &opts)
                      : git_diff_index_to_workdir(&raw, scan.repo, scan.index(), &opts);
      if (rc == 0) {
        DiffPtr diff(raw);
        process_diff_stats(diff.get(), stats);
      } else {
        git_error_clear();
      }
    }
    for (const auto& path : batch) {
      auto k = pending.keys.find(path);
      if (k == pending.keys.end()) continue;
      LineStats s;
      if (auto it = stats.find(path); it != stats.end()) s = it->second;
      caches.diff_stats.put(k->second.first, {k->second.second, s.additions, s.deletions});
    }
  }
}

}  // namespace

void process_diff_stats(git_diff* diff, StatsMap& stats) {
  FileLineCounter counter;
  git_diff_foreach(diff, on_file, nullptr, nullptr, on_line, &counter);
  git_error_clear();
  for (auto& [path, s] : counter.local) stats[path] = s;
}

void collect_line_stats(ServiceContext& ctx, StatusContext& scan, MetaCache& meta,
                        const std::vector<EffectiveEntry>& entries, StatsMap& staged, StatsMap& unstaged) {
  StatusCaches& caches = status_caches(ctx);
  SidePending staged_pending, unstaged_pending, staged_by_git, unstaged_by_git;
  AttributeSources attributes = scan.git_fallback ? AttributeSources(scan.repo, static_cast<git_index*>(nullptr))
                                : scan.index_attribute_files ? AttributeSources(scan.repo, &*scan.index_attribute_files)
                                                             : AttributeSources(scan.repo, scan.index());
  // With the index unread by libgit2, git counts every path anyway.
  std::optional<git::CleanFilters> filters;
  if (!scan.git_fallback) filters.emplace(scan.repo);
  const git::CleanFilters* clean = filters ? &*filters : nullptr;
  std::vector<ModifiedSide> modified;
  for (const auto& e : entries) {
    if (e.index_kind) {
      collect_path_for_side(caches, scan, meta, attributes, clean, e.path, e.status, *e.index_kind, true, staged,
                            staged_pending, staged_by_git, modified);
    }
    if (e.worktree_kind) {
      collect_path_for_side(caches, scan, meta, attributes, clean, e.path, e.status, *e.worktree_kind, false, unstaged,
                            unstaged_pending, unstaged_by_git, modified);
    }
  }
  count_modified_sides(scan, modified);
  for (auto& side : modified) {
    const std::string& path = *side.path;
    if (side.stats) {
      (side.staged ? staged : unstaged)[path] = *side.stats;
      if (side.signature)
        caches.diff_stats.put(side.key, {*side.signature, side.stats->additions, side.stats->deletions});
      continue;
    }
    SidePending& pending = side.staged ? staged_pending : unstaged_pending;
    if (side.signature) pending.keys[path] = {side.key, *side.signature};
    pending.queue(path);
  }
  run_batches(ctx, caches, scan, staged_pending, true, staged);
  run_batches(ctx, caches, scan, unstaged_pending, false, unstaged);
  run_batches(ctx, caches, scan, staged_by_git, true, staged, true);
  run_batches(ctx, caches, scan, unstaged_by_git, false, unstaged, true);
}

}  // namespace ostrel::git_core::status
