#include "history/branch_index.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stop_token>
#include <cstring>
#include <unordered_set>

#include "context/context.h"
#include "base/git_runner.h"
#include "history/caches.h"
#include "base/libgit2.h"
#include "refstore/ref_listing.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::history {
namespace {

// The commit a listed reference names once its tags are peeled, or none (a tree, a blob, a
// missing object, a name that leads nowhere). Only what the table leaves open costs a read of the
// object database: a symbolic reference, or one that may name a tag object.
std::optional<git_oid> commit_of(git_repository* repo, git_odb* odb, const refstore::RefRecord& r) {
  if (r.object) return r.object->commit;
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
    git_object* tag = nullptr;
    git_object* peeled = nullptr;
    int rc = git_object_lookup(&tag, repo, &*r.target, GIT_OBJECT_TAG);
    ObjectPtr tag_owned(tag);
    if (rc == 0) rc = git_object_peel(&peeled, tag, GIT_OBJECT_COMMIT);
    ObjectPtr peeled_owned(peeled);
    if (rc != 0) {
      git_error_clear();
      return std::nullopt;
    }
    return *git_object_id(peeled);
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
int collect_labels(refstore::PackedRefsCache& cache, git_repository* repo, git_odb* odb, std::string_view prefix,
                   BranchIndex& index) {
  std::vector<refstore::RefRecord> records;
  if (int rc = refstore::list_refs_with_objects(cache, repo, prefix, records); rc < 0) return rc;
  const bool remote = prefix == "refs/remotes/";
  for (refstore::RefRecord& r : records) {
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

constexpr std::string_view kLabelledNamespaces[] = {"refs/heads/", "refs/remotes/", "refs/tags/"};

bool labelled_name(std::string_view name) {
  bool in_namespace = false;
  for (std::string_view prefix : kLabelledNamespaces) in_namespace = in_namespace || name.starts_with(prefix);
  if (!in_namespace || !is_valid_utf8(name)) return false;
  // A remote's default branch names another branch, listed under its own name.
  return !(name.starts_with("refs/remotes/") && name.size() - 13 >= 5 && name.ends_with("/HEAD"));
}

// `hex` in lower case, in `buffer` only when it has upper-case digits (git writes none): a packed
// file of tens of thousands of lines is read for every first page.
std::string_view lower_hex(std::string_view hex, std::string& buffer) {
  if (std::none_of(hex.begin(), hex.end(), [](char c) { return c >= 'A' && c <= 'F'; })) return hex;
  buffer.assign(hex);
  for (char& c : buffer)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return buffer;
}

}  // namespace

int label_commits(ServiceContext& ctx, git_repository* repo, const std::vector<std::string>& commits,
                  std::unordered_map<std::string, std::vector<std::string>>& out) {
  out.clear();
  std::unordered_set<std::string_view> wanted(commits.begin(), commits.end());
  git_odb* odb_raw = nullptr;
  if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return rc;
  OdbPtr odb(odb_raw);
  auto add = [&](const std::optional<git_oid>& commit, std::string name) {
    if (!commit) return;
    std::string hex = oid_hex(*commit);
    if (wanted.count(hex)) out[hex].push_back(std::move(name));
  };
  refstore::PackedRefsCache& cache = refstore::packed_refs_cache(ctx);
  // Loose files first: they stand over the packed lines of their names.
  std::unordered_set<std::string_view> loose_names;
  std::vector<std::shared_ptr<const refstore::LooseRefs>> kept;
  for (std::string_view prefix : kLabelledNamespaces) {
    auto loose = refstore::loose_refs(cache, repo, prefix);
    if (!loose) return GIT_ERROR;
    for (std::size_t i = 0; i < loose->refs.size(); ++i) {
      const refstore::RefRecord& r = loose->refs[i].record();
      loose_names.insert(r.name);
      if (!labelled_name(r.name)) continue;
      if (r.target) {
        add(loose->object(i, repo).commit, r.name);
      } else {
        add(commit_of(repo, odb.get(), r), r.name);
      }
    }
    kept.push_back(std::move(loose));  // holds the names of `loose_names`
  }
  int error = 0;
  auto packed = cache.text(git_repository_commondir(repo), &error);
  if (!packed) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  const std::string& text = packed->text;
  bool fully_peeled = false, peeled_tags = false;
  std::string_view rest = text;
  auto next_line = [&] {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  if (rest.starts_with("# pack-refs with:")) {
    std::string traits = " " + std::string(next_line().substr(17)) + " ";
    fully_peeled = traits.find(" fully-peeled ") != std::string::npos;
    peeled_tags = fully_peeled || traits.find(" peeled ") != std::string::npos;
  }
  while (!rest.empty()) {
    std::string_view line = next_line();
    if (line.size() <= GIT_OID_HEXSZ + 1 || line[GIT_OID_HEXSZ] != ' ' || line.front() == '^' || line.front() == '#')
      continue;
    std::string_view name = line.substr(GIT_OID_HEXSZ + 1);
    std::string_view peeled;
    if (rest.starts_with("^")) {
      std::string_view p = next_line().substr(1);
      if (p.size() == GIT_OID_HEXSZ) peeled = p;
    }
    std::string id_buffer, peeled_buffer;
    const std::string_view id = lower_hex(line.substr(0, GIT_OID_HEXSZ), id_buffer);
    const std::string_view peeled_id = lower_hex(peeled, peeled_buffer);
    const bool direct = wanted.count(id) > 0, through_tag = !peeled_id.empty() && wanted.count(peeled_id) > 0;
    const bool peel_known = !peeled.empty() || fully_peeled || (peeled_tags && name.starts_with("refs/tags/"));
    if (!direct && !through_tag && peel_known) continue;
    if (!labelled_name(name) || loose_names.count(name)) continue;
    if (direct || through_tag) {
      out[std::string(direct ? id : peeled_id)].emplace_back(name);
      continue;
    }
    // A writer that did not promise its peeled lines: the line may name a tag of one of them.
    refstore::RefRecord r;
    r.name = std::string(name);
    git_oid oid;
    if (git_oid_fromstrn(&oid, id.data(), id.size()) != 0) continue;
    r.target = oid;
    add(commit_of(repo, odb.get(), r), r.name);
  }
  git_error_clear();
  for (auto& [commit, names] : out) std::sort(names.begin(), names.end());
  return 0;
}

std::optional<refstore::NamespaceStamp> ref_contents_stamp(ServiceContext& ctx, git_repository* repo) {
  refstore::NamespaceStamp stored;
  if (refstore::stored_refs_stamp(refstore::packed_refs_cache(ctx), repo, "refs/", stored) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  return stored;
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
  // next check rebuilds rather than trusting a half-old index. Left empty when the storage does
  // not read, which no later stamp equals.
  index->ref_files = ref_contents_stamp(ctx, repo).value_or(refstore::NamespaceStamp{});
  git_odb* odb_raw = nullptr;
  if (int rc = git_repository_odb(&odb_raw, repo); rc < 0) return rc;
  OdbPtr odb(odb_raw);
  refstore::PackedRefsCache& packed = refstore::packed_refs_cache(ctx);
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

std::shared_ptr<const BranchIndex> BranchSequencer::current(ServiceContext& ctx, git_repository* repo,
                                                            std::string_view repo_id) {
  auto index = history_caches(ctx).commit_branches.get(std::string(repo_id));
  if (!index || !*index) return nullptr;
  // The shared read looks at the folders' stat data and reads again only the folders that moved
  // (or are too new to vouch for them): references found unchanged keep their generations, so a
  // folder whose time moved only for lock files that came and went keeps the index.
  auto now = ref_contents_stamp(ctx, repo);
  if (now && !(*index)->ref_files.entries.empty() && now->entries == (*index)->ref_files.entries) return *index;
  return nullptr;
}

int BranchSequencer::ensure_current(ServiceContext& ctx, git_repository* repo, std::string_view repo_id) {
  if (current(ctx, repo, repo_id)) return 0;
  return index_branches(ctx, repo, repo_id);
}

void BranchSequencer::refresh_in_background(ServiceContext& ctx, const std::filesystem::path& repo_path,
                                            std::string repo_id) {
  // The context owns the worker, so the job never outlives the tables it fills.
  ctx.background.post([&ctx, repo_path, repo_id = std::move(repo_id)](std::stop_token stop) {
    if (stop.stop_requested()) return;
    auto repo = open_repository(repo_path);
    if (!repo) return;
    if (int rc = ensure_current(ctx, repo->get(), repo_id); rc < 0)
      spdlog::warn("Failed to refresh the branch index of {}: {}", repo_id, libgit2_error_text(last_libgit2_error(rc)));
  });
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
    // First, as it is quick: the first page's git then starts without reading the configuration.
    const char* workdir = git_repository_workdir(repo->get());
    warm_read_config(ctx, workdir ? workdir : git_repository_path(repo->get()), repo->get());
    if (int rc = index_branches(ctx, repo->get(), repo_id); rc < 0) {
      spdlog::warn("Failed to warm up branch cache for {}: {}", repo_id, libgit2_error_text(last_libgit2_error(rc)));
      invalidate(ctx, repo_id);
    }
    if (!stop.stop_requested()) write_missing_commit_graph(ctx, repo_path, repo->get());
  });
}

}  // namespace ostrel::git_core::history
