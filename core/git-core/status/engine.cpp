#include "status/engine.h"

#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <thread>
#include <unordered_set>

#include "ostrel/common/parallel.h"

#include "context/context.h"
#include "base/git_runner.h"
#include "status/git_output.h"
#include "status/hash.h"
#include "status/index_tree.h"
#include "status/line_stats.h"
#include "status/store.h"
#include "ostrel/base/utf8.h"
#include "base/text.h"
#include "ostrel/common/text.h"
#include "ostrel/common/tree_file.h"

namespace ostrel::git_core::status {

namespace {

std::string cache_key_prefix(const std::string& repo_text, const char* label) {
  std::string p = repo_text;
  p.push_back('\0');
  p += label;
  p.push_back('\0');
  return p;
}

std::string head_label_of(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) != 0) return "HEAD";
  ReferencePtr ref(raw);
  if (git_repository_head_detached(repo) == 1) return "HEAD";
  std::string name = git_reference_name(ref.get());
  if (is_valid_utf8(name)) return name;
  const git_oid* target = git_reference_target(ref.get());
  return target ? oid_hex(*target) : "HEAD";
}

// core.autocrlf true, or a non-blank core.eol: the repository converts line endings.
bool eol_sensitive_of(git_config* cfg) {
  int autocrlf = 0;
  if (git_config_get_bool(&autocrlf, cfg, "core.autocrlf") == 0 && autocrlf) return true;
  git_error_clear();
  Buf eol;
  if (git_config_get_string_buf(&eol.b, cfg, "core.eol") == 0) {
    return !std::string(trim_unicode_white_space(std::string_view(eol.b.ptr, eol.b.size))).empty();
  }
  git_error_clear();
  return false;
}

void read_eol_config(git_repository* repo, StatusContext& scan) {
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) != 0) {
    git_error_clear();
    return;
  }
  ConfigPtr cfg(raw);
  int filemode = 1;
  if (git_config_get_bool(&filemode, cfg.get(), "core.filemode") == 0) scan.filemode = filemode != 0;
  git_error_clear();
  scan.eol_sensitive = eol_sensitive_of(cfg.get());
}

GitRun status_listing_run(const StatusContext& scan, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = scan.git_cwd;
  run.read_only = true;
  run.check_pins = false;
  return run;
}

// Entries listed by git itself: for indexes libgit2 cannot read, and for large ones, where git's
// threaded walk is faster. The ids git reports seed the meta cache.
// With `paths`, only those (each a file or a folder with everything below it) are listed.
// With `split`, the untracked files are listed apart, beside the tracked ones (see below): only
// for an index without gitlinks, as a status that leaves untracked files out also stops looking
// for them in submodules.
Result<std::vector<CandidateEntry>> candidates_from_git(ServiceContext& ctx, StatusContext& scan, MetaCache& meta,
                                                        const std::vector<std::string>& paths = {},
                                                        bool split = false) {
  if (split && paths.empty() && scan.workdir) {
    // git's status compares the tracked files (on threads), then walks the tree for untracked
    // ones on one thread: nearly half its time. Two gits, one for each, run side by side; the
    // untracked walk is the same one, with the same ignore rules, and its names are what the
    // status's untracked records would carry.
    auto [untracked, tracked] = run_beside(
        [&] {
          return run_git(ctx, status_listing_run(scan, {"ls-files", "--others", "--exclude-standard", "-z"}));
        },
        [&] {
          return run_git(ctx, status_listing_run(
                                  scan, {"status", "--porcelain=v2", "-z", "--no-renames", "--untracked-files=no"}));
        });
    if (!tracked.ok()) return internal_error(tracked.error);
    if (!untracked.ok()) return internal_error(untracked.error);
    std::vector<CandidateEntry> out = parse_status_porcelain_z(tracked.out, meta);
    const std::size_t listed = out.size();
    parse_untracked_z(untracked.out, out);
    if (listed != 0 && out.size() > listed) {
      // A path added to the index between the two listings is tracked, not untracked as well. (A
      // staged deletion leaves no index entry: the file of that name is untracked.)
      std::unordered_set<std::string_view> known;
      for (std::size_t i = 0; i < listed; ++i)
        if (!(out[i].status & kIndexDeleted)) known.insert(out[i].path);
      auto last = std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(listed), out.end(),
                                 [&](const CandidateEntry& e) { return known.count(e.path) != 0; });
      out.erase(last, out.end());
    }
    return out;
  }
  GitRun run = status_listing_run(scan, {"status", "--porcelain=v2", "-z", "--no-renames", "--untracked-files=all"});
  if (!paths.empty()) {
    run.args.emplace_back("--");
    run.args.insert(run.args.end(), paths.begin(), paths.end());
  }
  GitResult r = run_git(ctx, run);
  if (!r.ok()) return internal_error(r.error);
  return parse_status_porcelain_z(r.out, meta);
}

// The repository's index, or none when libgit2 cannot read it (index v4, split or sparse index).
IndexPtr open_index(git_repository* repo) {
  git_index* raw = nullptr;
  if (git_repository_index(&raw, repo) != 0) {
    git_error_clear();
    return nullptr;
  }
  return IndexPtr(raw);
}

bool default_listing(const git_status_options& o) {
  git_status_options d = default_status_options();
  return o.show == d.show && o.flags == d.flags && o.pathspec.count == 0 && o.baseline == nullptr;
}

const git_index_entry* stage0_entry(StatusContext& scan, const std::string& path) {
  git_index* ix = scan.index();
  return ix ? git_index_get_bypath(ix, path.c_str(), 0) : nullptr;
}

// Whether the working copy's executable bit differs from the index entry's mode (where the
// repository tracks modes at all).
bool mode_changed(StatusContext& scan, const std::string& path) {
  if (!scan.filemode) return false;
  const git_index_entry* ie = stage0_entry(scan, path);
  if (!ie) return false;
  auto st = stat_tree_entry(*scan.workdir, path);
  if (!st || !S_ISREG(st->st_mode)) return false;
  bool index_exec = ie->mode == GIT_FILEMODE_BLOB_EXECUTABLE;
  bool file_exec = (st->st_mode & S_IXUSR) != 0;
  return index_exec != file_exec;
}

// The blob id a commit would record for a regular working-tree file: its content through the
// repository's filters (line-ending conversion as core.autocrlf, core.eol and the attributes ask,
// which leaves a file alone whose index blob holds a CR). git's status lists a file whose size
// changed without comparing contents, so a file that only gained CRLF endings is listed although
// `git diff` shows nothing and a commit would record nothing; a lone CR or CRLF endings that no
// conversion removes are content a commit records. Nothing for anything else: a link or a FIFO
// is never opened, nor a path beyond a link.
std::optional<git_oid> stored_as(StatusContext& scan, const std::string& path) {
  auto entry = read_tree_entry(*scan.workdir, path, kWorktreeReadLimit);
  if (!entry || entry->symlink) return std::nullopt;
  auto filtered = filter_to_odb(scan.repo, nullptr, path, entry->bytes);
  if (!filtered) return std::nullopt;
  git_oid id;
  if (git_odb_hash(&id, filtered->data(), filtered->size(), GIT_OBJECT_BLOB) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return id;
}

std::optional<std::string> blob_bytes(git_repository* repo, const git_oid& id) {
  git_blob* raw = nullptr;
  if (git_blob_lookup(&raw, repo, &id) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  BlobPtr blob(raw);
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

// The index holds HEAD's tree exactly: nothing is staged, and libgit2 need not compare them.
bool index_equals_head(StatusContext& scan) {
  git_tree* tree = scan.head_tree();
  if (!tree || git_repository_is_bare(scan.repo)) return false;
  return index_matches_head_tree(std::filesystem::path(git_repository_path(scan.repo)) / "index", *git_tree_id(tree));
}

}  // namespace

git_tree* StatusContext::head_tree() {
  if (!head_tree_loaded_) {
    head_tree_loaded_ = true;
    git_object* obj = nullptr;
    if (git_revparse_single(&obj, repo, "HEAD^{tree}") == 0) {
      head_tree_.reset(reinterpret_cast<git_tree*>(obj));
    } else {
      git_error_clear();
    }
  }
  return head_tree_.get();
}

git_index* StatusContext::index() {
  if (!index_loaded_) {
    index_loaded_ = true;
    git_index* raw = nullptr;
    if (!git_fallback && git_repository_index(&raw, repo) == 0) {
      index_.reset(raw);
    } else {
      // An index git reads and libgit2 cannot (a checksum git does not check): what is left to
      // count, git counts.
      git_error_clear();
      git_fallback = true;
    }
  }
  return index_.get();
}

std::string repo_root_text(git_repository* repo) {
  const char* wd = git_repository_workdir(repo);
  return libgit2_folder(wd ? wd : git_repository_path(repo));
}

std::unique_ptr<StatusContext> build_status_context(git_repository* repo) {
  auto scan = std::make_unique<StatusContext>();
  scan->repo = repo;
  scan->head_label = head_label_of(repo);
  std::string repo_text = lossy_utf8(repo_root_text(repo));
  scan->staged_prefix = cache_key_prefix(repo_text, "staged");
  scan->unstaged_prefix = cache_key_prefix(repo_text, "unstaged");
  scan->eol_worktree_prefix = cache_key_prefix(repo_text, "eol-worktree");
  if (!git_repository_is_bare(repo)) scan->workdir = repo_root_text(repo);
  scan->git_cwd = scan->workdir ? *scan->workdir : std::string(git_repository_path(repo));
  // git finds the repository of a working directory through its ".git" (a folder, or a file as in
  // a linked worktree); one whose core.worktree names the folder has none there.
  struct stat dot_git;
  if (scan->workdir && ::lstat((*scan->workdir + "/.git").c_str(), &dot_git) != 0)
    scan->git_cwd = git_repository_path(repo);
  read_eol_config(repo, *scan);
  return scan;
}

git_status_options default_status_options() {
  git_status_options opts = GIT_STATUS_OPTIONS_INIT;
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  return opts;
}

Result<std::vector<CandidateEntry>> collect_candidates(ServiceContext& ctx, StatusContext& scan, MetaCache& meta,
                                                       const git_status_options& opts) {
  std::vector<CandidateEntry> out;
  bool bare = git_repository_is_bare(scan.repo);
  bool git_lists = !bare && default_listing(opts) && status_caches(ctx).git_listing_min_entries == 0;
  IndexPtr index;
  if (git_lists) {
    // git lists the entries whatever the index holds. What is left to learn of it (whether
    // libgit2 can read it, where it holds attribute files, whether it has gitlinks) comes from one
    // pass over the file, a few milliseconds against git's hundreds on a large index: libgit2's
    // own reading costs a third of git's whole status there, and later steps read it only if they
    // need more.
    const std::filesystem::path index_file = std::filesystem::path(git_repository_path(scan.repo)) / "index";
    std::optional<IndexOutline> outline = read_index_outline(index_file);
    auto listed = candidates_from_git(ctx, scan, meta, {}, outline && outline->readable && outline->gitlinks.empty());
    if (outline && !outline->readable) {
      scan.git_fallback = true;
    } else if (outline) {
      scan.index_attribute_files = std::move(outline->attribute_files);
    } else if ((index = open_index(scan.repo)) == nullptr) {
      scan.git_fallback = true;
    }
    if (!listed) return listed;
    out = std::move(*listed);
  } else if (!bare && ((index = open_index(scan.repo)) == nullptr ||
                       (default_listing(opts) &&
                        git_index_entrycount(index.get()) >= status_caches(ctx).git_listing_min_entries))) {
    if (!index) scan.git_fallback = true;
    auto listed = candidates_from_git(ctx, scan, meta);
    if (!listed) return listed;
    out = std::move(*listed);
  } else {
    git_status_options o = opts;
    if (o.show == GIT_STATUS_SHOW_INDEX_AND_WORKDIR && index_equals_head(scan)) o.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
    git_status_list* raw = nullptr;
    int rc = git_status_list_new(&raw, scan.repo, &o);
    if (rc != 0) return internal_error(libgit2_error_text(last_libgit2_error(rc)));
    StatusListPtr list(raw);
    std::size_t n = git_status_list_entrycount(list.get());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      const git_status_entry* e = git_status_byindex(list.get(), i);
      const git_diff_delta* d = e->head_to_index ? e->head_to_index : e->index_to_workdir;
      const char* p = d ? (d->new_file.path ? d->new_file.path : d->old_file.path) : nullptr;
      if (!p) continue;
      uint32_t bits = static_cast<uint32_t>(e->status);
      // git does not look at the working copy of skip-worktree paths (sparse checkouts): their
      // absence is not a deletion.
      constexpr uint32_t kWtTracked = kWtModified | kWtDeleted | kWtTypechange;
      if (bits & (kWtTracked | kIndexNew)) {
        const git_index_entry* ie = stage0_entry(scan, p);
        if (ie && (ie->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE)) bits &= ~kWtTracked;
        // An intent-to-add entry stages no content: git reports it as added in the working tree.
        if (ie && (ie->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD)) {
          bits = (bits & ~(kIndexNew | kWtModified | kWtTypechange)) | kIntentToAdd;
          if (!(bits & kWtDeleted)) bits |= kWtNew;
        }
      }
      if (bits != 0) out.push_back({p, bits});
    }
  }
  sort_candidates(out);
  return out;
}

void sort_candidates(std::vector<CandidateEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const CandidateEntry& a, const CandidateEntry& b) {
    return a.path != b.path ? a.path < b.path : a.status < b.status;
  });
}

Result<std::vector<CandidateEntry>> collect_candidates_of_paths(ServiceContext& ctx, StatusContext& scan,
                                                                MetaCache& meta,
                                                                const std::vector<std::string>& paths) {
  if (paths.empty() || git_repository_is_bare(scan.repo)) return internal_error("no paths to list");
  auto listed = candidates_from_git(ctx, scan, meta, paths);
  if (!listed) return listed;
  sort_candidates(*listed);
  return listed;
}

std::optional<git_oid> head_oid_for(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (auto it = meta.head_oids.find(path); it != meta.head_oids.end()) return it->second;
  std::optional<git_oid> id;
  if (git_tree* tree = scan.head_tree()) {
    git_tree_entry* raw = nullptr;
    if (git_tree_entry_bypath(&raw, tree, path.c_str()) == 0) {
      TreeEntryHolder holder(raw);
      id = *git_tree_entry_id(raw);
    } else {
      git_error_clear();
    }
  }
  meta.head_oids.emplace(path, id);
  return id;
}

std::optional<git_oid> index_oid_for(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (auto it = meta.index_oids.find(path); it != meta.index_oids.end()) return it->second;
  std::optional<git_oid> id;
  if (const git_index_entry* ie = stage0_entry(scan, path)) id = ie->id;
  meta.index_oids.emplace(path, id);
  return id;
}

uint32_t index_mode_for(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (auto it = meta.index_modes.find(path); it != meta.index_modes.end()) return it->second;
  const git_index_entry* ie = stage0_entry(scan, path);
  return ie ? ie->mode : 0;
}

std::optional<std::string> read_head_bytes(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (auto it = meta.head_bytes.find(path); it != meta.head_bytes.end()) return it->second;
  auto id = head_oid_for(scan, meta, path);
  if (!id) return std::nullopt;
  auto bytes = blob_bytes(scan.repo, *id);
  if (bytes) meta.head_bytes.emplace(path, *bytes);
  return bytes;
}

std::optional<std::string> read_index_bytes(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (auto it = meta.index_bytes.find(path); it != meta.index_bytes.end()) return it->second;
  auto id = index_oid_for(scan, meta, path);
  if (!id) return std::nullopt;
  auto bytes = blob_bytes(scan.repo, *id);
  if (bytes) meta.index_bytes.emplace(path, *bytes);
  return bytes;
}

std::optional<std::string> read_worktree_bytes(StatusContext& scan, MetaCache& meta, const std::string& path) {
  if (!scan.workdir) return std::nullopt;
  if (auto it = meta.worktree_bytes.find(path); it != meta.worktree_bytes.end()) return it->second;
  // As git stores the entry: a link's own text; nothing for a path beyond a link, a FIFO or a folder.
  std::optional<std::string> bytes;
  if (auto entry = read_tree_entry(*scan.workdir, path, kWorktreeReadLimit)) bytes = std::move(entry->bytes);
  meta.worktree_bytes.emplace(path, bytes);
  return bytes;
}

std::optional<std::string> filter_to_odb(git_repository* repo, git_blob* blob, const std::string& path,
                                         const std::string& bytes) {
  // libgit2 1.5.1 frees a static empty buffer (free(): invalid pointer) when it filters 0 bytes
  // (text, eol, core.autocrlf); empty content needs no filtering.
  if (bytes.empty()) return bytes;
  git_filter_list* raw = nullptr;
  if (git_filter_list_load(&raw, repo, blob, path.c_str(), GIT_FILTER_TO_ODB, GIT_FILTER_DEFAULT) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  if (raw == nullptr) return bytes;
  std::unique_ptr<git_filter_list, decltype(&git_filter_list_free)> filters(raw, git_filter_list_free);
  Buf out;
  if (git_filter_list_apply_to_buffer(&out.b, filters.get(), bytes.data(), bytes.size()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  return std::string(out.b.ptr ? out.b.ptr : "", out.b.size);
}

std::optional<WorktreeMeta> worktree_probe_metadata(MetaCache& meta, const std::string& root, const std::string& path) {
  if (auto it = meta.worktree_metadata.find(path); it != meta.worktree_metadata.end()) return it->second;
  std::optional<WorktreeMeta> m;
  // The entry itself, as git sees it: a symbolic link's own size and time, never its target's.
  if (!meta.tree || meta.tree->root() != root) meta.tree = std::make_unique<TreeEntryReader>(root);
  if (auto st = meta.tree->stat(path)) {
    WorktreeMeta w;
    w.size = static_cast<uint64_t>(st->st_size);
    w.mode = static_cast<uint32_t>(st->st_mode);
    if (st->st_mtim.tv_sec >= 0) {
      w.mtime_sec = static_cast<uint64_t>(st->st_mtim.tv_sec);
      w.mtime_nsec = static_cast<uint32_t>(st->st_mtim.tv_nsec);
    }
    m = w;
  }
  meta.worktree_metadata.emplace(path, m);
  return m;
}

std::string worktree_probe_signature(MetaCache& meta, const std::string& root, const std::string& path) {
  if (auto it = meta.worktree_signatures.find(path); it != meta.worktree_signatures.end()) return it->second;
  auto m = worktree_probe_metadata(meta, root, path);
  std::string sig =
      m ? "meta:" + std::to_string(m->size) + ":" + std::to_string(m->mtime_sec) + ":" + std::to_string(m->mtime_nsec)
        : "missing";
  meta.worktree_signatures.emplace(path, sig);
  return sig;
}

uint32_t filter_eol_noise(ServiceContext& ctx, StatusContext& scan, MetaCache& meta, const std::string& path,
                          uint32_t bits) {
  if (!scan.eol_sensitive) return bits;
  // Only the working tree can hold line-ending noise: a staged blob that differs from HEAD is a
  // change the next commit records, whatever its line endings.
  if ((bits & 0x8b80) != kWtModified || !scan.workdir) return bits;
  std::string key = scan.eol_worktree_prefix + path;
  auto index = index_oid_for(scan, meta, path);
  std::optional<std::string> sig;
  if (index) {
    sig = "eol-worktree:index:" + oid_hex(*index) + "|worktree:" + worktree_probe_signature(meta, *scan.workdir, path);
  }
  std::optional<bool> decision;
  if (sig) {
    if (auto hit = status_caches(ctx).eol_decisions.get(key); hit && hit->signature == *sig) decision = hit->same_text;
  }
  if (!decision) {
    auto stored = stored_as(scan, path);
    decision = index && stored && git_oid_equal(&*index, &*stored);
    if (sig) status_caches(ctx).eol_decisions.put(key, {*sig, *decision});
  }
  if (*decision && mode_changed(scan, path)) decision = false;
  if (*decision) bits &= 0x441f;
  return bits;
}

std::optional<ChangeKind> index_kind_of(uint32_t bits) {
  if (bits & kIndexDeleted) return ChangeKind::Deleted;
  if (bits & kIndexRenamed) return ChangeKind::Renamed;
  if (bits & kIndexNew) return ChangeKind::Added;
  if (bits & kIndexModified) return ChangeKind::Modified;
  // A file that became a symbolic link (or back) is a change the user must see.
  if (bits & kIndexTypechange) return ChangeKind::Modified;
  return std::nullopt;
}

std::optional<ChangeKind> worktree_kind_of(uint32_t bits) {
  if (bits & kWtDeleted) return ChangeKind::Deleted;
  if (bits & kWtRenamed) return ChangeKind::Renamed;
  if (bits & kWtNew) return ChangeKind::Added;
  if (bits & kWtModified) return ChangeKind::Modified;
  if (bits & kWtTypechange) return ChangeKind::Modified;
  // An unresolved conflict is work left in the working tree; it must never read as clean.
  if (bits & kConflicted) return ChangeKind::Modified;
  return std::nullopt;
}

std::string build_entry_probe_signature(StatusContext& scan, MetaCache& meta, const std::string& root,
                                        const std::string& path, uint32_t bits, std::optional<ChangeKind> index_kind,
                                        std::optional<ChangeKind> worktree_kind) {
  Sha256 h;
  h.framed(path);
  h.i32le(index_kind ? static_cast<int32_t>(*index_kind) : -1);
  h.i32le(worktree_kind ? static_cast<int32_t>(*worktree_kind) : -1);
  h.byte((bits & kConflicted) ? 1 : 0);
  if (!index_kind) {
    h.byte(0);
  } else if (auto id = index_oid_for(scan, meta, path)) {
    h.byte('I');
    h.bytes(id->id, GIT_OID_RAWSZ);
  } else if (auto hid = head_oid_for(scan, meta, path)) {
    h.byte('H');
    h.bytes(hid->id, GIT_OID_RAWSZ);
  } else {
    h.byte('M');
  }
  if (!worktree_kind) {
    h.byte(0);
  } else if (auto m = worktree_probe_metadata(meta, root, path)) {
    h.byte('W');
    h.u64le(m->size);
    h.u64le(m->mtime_sec);
    h.u32le(m->mtime_nsec);
  } else {
    h.byte('M');
  }
  return h.hex();
}

Result<ProbeSeed> collect_probe_seed(ServiceContext& ctx, git_repository* repo, const std::string& root,
                                     std::vector<CandidateEntry>* listed) {
  ProbeSeed seed;
  seed.context = build_status_context(repo);
  seed.meta = std::make_unique<MetaCache>();
  auto candidates = collect_candidates(ctx, *seed.context, *seed.meta, default_status_options());
  if (!candidates) return internal_error(candidates.error().message);
  if (listed) *listed = *candidates;
  return probe_seed_from_candidates(ctx, std::move(seed), std::move(*candidates), root);
}

Result<ProbeSeed> probe_seed_from_candidates(ServiceContext& ctx, ProbeSeed seed,
                                             std::vector<CandidateEntry> candidates, const std::string& root) {
  seed.head_label = seed.context->head_label;
  Sha256 h;
  h.framed(seed.head_label);
  seed.entries.reserve(candidates.size());
  for (auto& c : candidates) {
    uint32_t bits = filter_eol_noise(ctx, *seed.context, *seed.meta, c.path, c.status);
    if (bits == 0) continue;
    EffectiveEntry e;
    e.index_kind = index_kind_of(bits);
    e.worktree_kind = worktree_kind_of(bits);
    if (!e.index_kind && !e.worktree_kind) continue;
    seed.change_count += (e.index_kind ? 1 : 0) + (e.worktree_kind ? 1 : 0);
    e.probe_signature =
        build_entry_probe_signature(*seed.context, *seed.meta, root, c.path, bits, e.index_kind, e.worktree_kind);
    h.framed(e.probe_signature);
    e.path = std::move(c.path);
    e.status = bits;
    seed.entries.push_back(std::move(e));
  }
  seed.fingerprint = h.hex();
  seed.dirty = seed.change_count != 0;
  return seed;
}

std::vector<gitclient::v1::FileChange> collect_changes_from_effective_entries(
    ServiceContext& ctx, StatusContext& scan, const std::vector<EffectiveEntry>& entries, MetaCache& meta) {
  std::vector<gitclient::v1::FileChange> out;
  if (entries.empty()) return out;
  spdlog::debug("collect_status_changes: Found {} effective status entries", entries.size());
  StatsMap staged, unstaged;
  collect_line_stats(ctx, scan, meta, entries, staged, unstaged);
  out.reserve(entries.size() * 2);
  for (const auto& e : entries) {
    uint64_t size = 0;
    std::optional<WorktreeMeta> wm;
    if (scan.workdir) wm = worktree_probe_metadata(meta, *scan.workdir, e.path);
    if (wm) {
      size = wm->size;
    } else if (const git_index_entry* ie = stage0_entry(scan, e.path)) {
      size = ie->file_size;
    } else if (auto hid = head_oid_for(scan, meta, e.path)) {
      git_blob* raw = nullptr;
      if (git_blob_lookup(&raw, scan.repo, &*hid) == 0) {
        BlobPtr blob(raw);
        size = static_cast<uint64_t>(git_blob_rawsize(blob.get()));
      } else {
        git_error_clear();
      }
    }
    std::string display = lossy_utf8(e.path);
    auto record = [&](ChangeKind kind, bool is_staged, const StatsMap& stats) {
      gitclient::v1::FileChange fc;
      fc.mutable_path()->set_raw(e.path);
      fc.mutable_path()->set_display_hint(display);
      fc.set_change(static_cast<gitclient::v1::FileChangeKind>(kind));
      fc.set_staged(is_staged);
      fc.set_size(size);
      fc.set_tracked(is_staged || !(e.status & kWtNew) || (e.status & kIntentToAdd));
      fc.set_conflicted((e.status & kConflicted) != 0);
      if (auto it = stats.find(e.path); it != stats.end()) {
        fc.set_additions(static_cast<int32_t>(it->second.additions));
        fc.set_deletions(static_cast<int32_t>(it->second.deletions));
      }
      out.push_back(std::move(fc));
    };
    if (e.index_kind) record(*e.index_kind, true, staged);
    if (e.worktree_kind) record(*e.worktree_kind, false, unstaged);
  }
  return out;
}

Result<std::vector<gitclient::v1::FileChange>> collect_status_changes(ServiceContext& ctx, git_repository* repo) {
  auto seed = collect_probe_seed(ctx, repo, repo_root_text(repo));
  if (!seed) return internal_error(seed.error().message);
  return collect_changes_from_effective_entries(ctx, *seed->context, seed->entries, *seed->meta);
}

Result<std::pair<std::string, uint32_t>> collect_status_summary(ServiceContext& ctx, git_repository* repo) {
  auto scan = build_status_context(repo);
  MetaCache meta;
  auto candidates = collect_candidates(ctx, *scan, meta, default_status_options());
  if (!candidates) return internal_error(candidates.error().message);
  uint32_t count = 0;
  for (const auto& c : *candidates) {
    uint32_t bits = filter_eol_noise(ctx, *scan, meta, c.path, c.status);
    count += (index_kind_of(bits) ? 1 : 0) + (worktree_kind_of(bits) ? 1 : 0);
  }
  return std::make_pair(scan->head_label, count);
}

Result<bool> has_meaningful_status_entries(ServiceContext& ctx, git_repository* repo, const git_status_options& opts) {
  auto scan = build_status_context(repo);
  MetaCache meta;
  auto candidates = collect_candidates(ctx, *scan, meta, opts);
  if (!candidates) return internal_error(candidates.error().message);
  for (const auto& c : *candidates) {
    if (filter_eol_noise(ctx, *scan, meta, c.path, c.status) != 0) return true;
  }
  return false;
}

}  // namespace ostrel::git_core::status
