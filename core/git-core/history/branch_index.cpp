#include "history/branch_index.h"

#include <dirent.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <stop_token>
#include <unordered_set>

#include "service/context.h"
#include "base/git_runner.h"
#include "history/caches.h"
#include "base/libgit2.h"
#include "refs/ref_listing.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git_core::history {
namespace {

std::string summary_of(const struct stat& st) {
  return std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec);
}

std::string stat_summary(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "-";
  return summary_of(st);
}

// Appends `path` with its stat summary ("-" when missing) and notes its modification time.
void add_entry(RefsStamp& out, std::string path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.entries.emplace_back(std::move(path), "-");
    return;
  }
  if (!out.newest_mtime_seconds || st.st_mtim.tv_sec > *out.newest_mtime_seconds)
    out.newest_mtime_seconds = st.st_mtim.tv_sec;
  out.entries.emplace_back(std::move(path), summary_of(st));
}

void walk_ref_dirs(RefsStamp& out, const std::string& dir) {
  add_entry(out, dir);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> subdirs;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_dir) subdirs.push_back(dir + "/" + e->d_name);
  }
  ::closedir(d);
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& s : subdirs) walk_ref_dirs(out, s);
}

// Appends (path, stat summary) for every file below `dir`, each folder's names in order.
void walk_ref_files(RefsStamp& out, const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> files, subdirs;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + e->d_name;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    (is_dir ? subdirs : files).push_back(std::move(path));
  }
  ::closedir(d);
  std::sort(files.begin(), files.end());
  std::sort(subdirs.begin(), subdirs.end());
  for (auto& f : files) add_entry(out, std::move(f));
  for (const auto& s : subdirs) walk_ref_files(out, s);
}

// "packed-refs", then what `walk` records below "refs".
RefsStamp stamp_of(git_repository* repo, void (*walk)(RefsStamp&, const std::string&)) {
  std::string common = git_repository_commondir(repo);
  if (!common.empty() && common.back() == '/') common.pop_back();
  RefsStamp out;
  add_entry(out, common + "/packed-refs");
  walk(out, common + "/refs");
  return out;
}

// The commit a listed reference names once its tags are peeled, or none (a tree, a blob, a
// missing object, a name that leads nowhere). Only what the table leaves open costs a read of the
// object database: a symbolic reference, or one that may name a tag object.
std::optional<git_oid> commit_of(git_repository* repo, git_odb* odb, const refs::RefRecord& r) {
  if (r.peeled) return r.peeled;
  if (r.target && r.peel_known) return r.target;  // names of other objects are never asked for
  if (r.target) {
    size_t size = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&size, &type, odb, &*r.target) != 0) {
      git_error_clear();
      return std::nullopt;
    }
    if (type == GIT_OBJECT_COMMIT) return r.target;
    if (type != GIT_OBJECT_TAG) return std::nullopt;
  }
  git_reference* ref = nullptr;
  if (git_reference_lookup(&ref, repo, r.name.c_str()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  ReferencePtr owned(ref);
  git_object* peeled = nullptr;
  if (git_reference_peel(&peeled, ref, GIT_OBJECT_COMMIT) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  ObjectPtr peeled_owned(peeled);
  return *git_object_id(peeled);
}

// Adds the references of one namespace, in name order; a libgit2 result.
int collect_labels(refs::PackedRefsCache& cache, git_repository* repo, git_odb* odb, std::string_view prefix,
                   BranchIndex& index) {
  std::vector<refs::RefRecord> records;
  if (int rc = refs::list_refs(cache, repo, prefix, records); rc < 0) return rc;
  const bool remote = prefix == "refs/remotes/";
  for (refs::RefRecord& r : records) {
    if (!is_valid_utf8(r.name)) continue;
    // A remote's default branch names another branch, listed under its own name.
    if (remote && r.name.size() - prefix.size() >= 5 && r.name.ends_with("/HEAD")) continue;
    auto commit = commit_of(repo, odb, r);
    if (!commit) continue;
    index.labels.push_back({*commit, static_cast<uint32_t>(index.names.size())});
    index.names.push_back(std::move(r.name));
  }
  return 0;
}

}  // namespace

RefsStamp refs_storage_stamp(git_repository* repo) { return stamp_of(repo, walk_ref_dirs); }

RefsStamp ref_files_stamp(git_repository* repo) { return stamp_of(repo, walk_ref_files); }

RefsStamp worktree_ref_files_stamp(git_repository* repo) {
  std::string own = git_repository_path(repo), common = git_repository_commondir(repo);
  while (!own.empty() && own.back() == '/') own.pop_back();
  while (!common.empty() && common.back() == '/') common.pop_back();
  RefsStamp out;
  if (own != common) walk_ref_files(out, own + "/refs");
  return out;
}

bool refs_stamp_settled(const RefsStamp& stamp, std::chrono::system_clock::time_point taken) {
  const int64_t taken_seconds = std::chrono::duration_cast<std::chrono::seconds>(taken.time_since_epoch()).count();
  return !stamp.newest_mtime_seconds || taken_seconds - *stamp.newest_mtime_seconds >= 2;
}

bool refs_storage_unchanged(const RefsStamp& stamp) {
  if (stamp.entries.empty()) return false;
  for (const auto& [path, summary] : stamp.entries)
    if (stat_summary(path) != summary) return false;
  return true;
}

void BranchSequencer::invalidate(ServiceContext& ctx, std::string_view repo_id) {
  history_caches(ctx).commit_branches.erase(std::string(repo_id));
}

bool BranchSequencer::is_ready(ServiceContext& ctx, std::string_view repo_id) {
  return history_caches(ctx).commit_branches.get(std::string(repo_id)).has_value();
}

std::vector<std::string> BranchSequencer::get_branches(ServiceContext& ctx, std::string_view repo_id,
                                                       std::string_view commit_id) {
  auto index = history_caches(ctx).commit_branches.get(std::string(repo_id));
  if (!index || !*index) return {};
  std::vector<std::string> names;
  (*index)->names_of(commit_id, [&](const std::string& name) { names.push_back(name); });
  return names;
}

int BranchSequencer::index_branches(ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  invalidate(ctx, repo_id);
  auto index = std::make_shared<BranchIndex>();
  // Stamp first: a reference that moves during the build changes the storage again, so the
  // next check rebuilds rather than trusting a half-old index.
  index->refs_stamp = refs_storage_stamp(repo);
  index->ref_files = ref_files_stamp(repo);
  git_odb* odb_raw = nullptr;
  if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return rc;
  OdbPtr odb(odb_raw);
  refs::PackedRefsCache& packed = refs::packed_refs_cache(ctx);
  for (std::string_view prefix : {"refs/heads/", "refs/remotes/", "refs/tags/"})
    if (int rc = collect_labels(packed, repo, odb.get(), prefix, *index); rc < 0) return rc;
  git_error_clear();
  // The names' order breaks ties, so a commit's names keep theirs.
  std::sort(index->labels.begin(), index->labels.end(), [](const BranchIndex::Label& a, const BranchIndex::Label& b) {
    int c = git_oid_cmp(&a.commit, &b.commit);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  history_caches(ctx).commit_branches.put(std::string(repo_id), std::move(index));
  return 0;
}

int BranchSequencer::ensure_current(ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  auto index = history_caches(ctx).commit_branches.get(std::string(repo_id));
  if (index && *index) {
    if (refs_storage_unchanged((*index)->refs_stamp)) return 0;
    // Folders whose time moved while every reference file stayed: only lock files came and went.
    if (ref_files_stamp(repo) == (*index)->ref_files) return 0;
  }
  return index_branches(ctx, repo, repo_id);
}

namespace {

// Without a commit-graph git reads every commit of the repository before it prints the first
// entry of a listing in date order (the history's order): seconds on a large history, for each
// page. With one it walks a page at a time, and lists the same commits in the same order. Opening
// a repository already turns core.commitGraph on; this writes the file it reads, once.
void write_missing_commit_graph(const ServiceContext& ctx, const std::filesystem::path& repo_path,
                                git_repository* repo) {
  const char* common = git_repository_commondir(repo);
  if (!common || git_repository_is_shallow(repo) == 1) return;  // git uses no graph in a shallow clone
  const std::filesystem::path info = std::filesystem::path(common) / "objects" / "info";
  std::error_code ec;
  if (std::filesystem::exists(info / "commit-graph", ec) ||
      std::filesystem::exists(info / "commit-graphs" / "commit-graph-chain", ec))
    return;
  auto written = run_git_command(ctx, repo_path, {"commit-graph", "write", "--reachable", "--no-progress"});
  if (!written) spdlog::warn("Failed to write the commit-graph of {}: {}", repo_path.string(), written.error().message);
}

}  // namespace

void BranchSequencer::warm_up(ServiceContext& ctx, const std::filesystem::path& repo_path, std::string repo_id) {
  invalidate(ctx, repo_id);
  // The context owns the worker, so the job never outlives the tables it fills.
  ctx.background.post([&ctx, repo_path, repo_id = std::move(repo_id)](std::stop_token stop) {
    if (stop.stop_requested()) return;
    auto repo = open_repository(repo_path);
    if (!repo) return;
    if (int rc = index_branches(ctx, repo->get(), repo_id); rc < 0) {
      spdlog::warn("Failed to warm up branch cache for {}: {}", repo_id, libgit2_error_text(last_libgit2_error(rc)));
      invalidate(ctx, repo_id);
    }
    if (!stop.stop_requested()) write_missing_commit_graph(ctx, repo_path, repo->get());
  });
}

}  // namespace ostrel::git_core::history
