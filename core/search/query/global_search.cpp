/*
 * Answers one search by filling a single Gather from paths, commits and reference names in turn,
 * each adding only while there is room under the limit. The request and the registry are checked
 * before the repository is opened. The warm entry's lock covers checking and rebuilding either
 * index and matching the paths; commits are matched after it is released, through a shared pointer
 * that keeps their index alive. Reference names have no warm index and are read from the
 * repository whenever room is left. The service method streams the finished list to the caller.
 */
#include "query/global_search.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "ostrel/common/rpc/status.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/repo_registry.h"
#include "ostrel/git/handles.h"
#include "text/lower.h"
#include "commits/commit_index.h"
#include "paths/path_index.h"

namespace ostrel::search::query {

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;

namespace {

// Puts the code first, then path and message, as in "SEARCH.REVWALK: /r/.git/ -> message", so the
// kind of failure can be told from the start of the text.
Error map_git_err(std::string_view code, std::string_view path, const std::string& message) {
  return internal_error(std::string(code) + ": " + std::string(path) + " -> " + message);
}

struct Gather {
  std::string q;
  std::size_t n;
  std::vector<v1::SearchResult> results;
  bool full() const { return results.size() >= n; }
};

// The resolved HEAD; null when HEAD is unborn.
Result<std::optional<git_oid>> resolve_head(git_repository* repo) {
  // Only 1 means unborn; an error code goes on to the lookup below, whose own result then decides.
  if (git_repository_head_unborn(repo) == 1) return std::optional<git_oid>();
  git_oid id;
  if (int rc = git_reference_name_to_id(&id, repo, "HEAD"); rc != 0) {
    return map_git_err("SEARCH.REVWALK", lossy_utf8(git_repository_path(repo)), git::last_libgit2_error(rc).message);
  }
  return std::optional<git_oid>(id);
}

void gather_refs(git_repository* repo, Gather& g) {
  git_reference_iterator* raw = nullptr;
  // References that cannot be iterated add nothing and raise no error, so the paths and commits
  // already gathered still go out.
  if (git_reference_iterator_new(&raw, repo) != 0) return;
  std::unique_ptr<git_reference_iterator, void (*)(git_reference_iterator*)> it(raw, git_reference_iterator_free);
  std::vector<std::string> names;
  git_reference* ref = nullptr;
  for (;;) {
    int rc = git_reference_next(&ref, it.get());
    if (rc == GIT_ITEROVER) break;
    if (rc != 0) continue;
    git::ReferencePtr owned(ref);
    const char* name = git_reference_name(ref);
    // The name belongs to the reference, which `owned` frees at the end of this pass, so it is
    // copied here. A name that is not valid UTF-8 is left out.
    if (name && is_valid_utf8(name)) names.emplace_back(name);
  }
  for (const auto& name : names) {
    if (g.full()) return;
    std::string low = text::lower(name);
    if (low.find(g.q) == std::string::npos) continue;
    v1::SearchResult r;
    // Matching uses the lower-cased copy but the answer keeps the stored spelling: the query "fix"
    // finds refs/heads/Fix-1 and returns it so.
    r.mutable_ref()->set_name(name);
    r.mutable_ref()->set_is_tag(low.rfind("refs/tags", 0) == 0);
    g.results.push_back(std::move(r));
  }
}

}  // namespace

std::uint32_t effective_limit(std::uint32_t limit) { return limit == 0 ? 50 : std::min<std::uint32_t>(limit, 500); }

Result<std::vector<v1::SearchResult>> global_search(const v1::SearchRequest& request, WarmIndexes& warm) {
  if (!request.has_repo_id()) return invalid_argument("repo_id is required");
  Gather g{text::lower(trim_unicode_white_space(request.query())), effective_limit(request.limit()), {}};
  // A query of white space alone is empty after trimming; it succeeds with no results and never
  // reaches the registry.
  if (g.q.empty()) return std::vector<v1::SearchResult>{};
  const std::string& id = request.repo_id().value();
  // The id becomes a file name: anything that could name another file is no registered id.
  if (!formats::is_usable_repo_id(id)) return not_found(kNotOpenedText);
  auto run = ostrel_run_dir();
  if (!run) return not_found(kNotOpenedText);
  const fs::path run_dir = *run;
  struct stat st;
  if (::stat((run_dir / "repos").c_str(), &st) != 0) return not_found(kNotOpenedText);
  auto path = formats::read_repo_registry(run_dir, id);
  if (!path) return not_found(kNotOpenedText);
  git::ensure_libgit2();
  git::Libgit2Error err;
  auto repo = git::open_repository(*path, &err);
  if (!repo) return map_git_err("SEARCH.REPO.OPEN_FAILED", path->string(), err.message);

  bool rebuilt = false;
  std::shared_ptr<const paths::PathIndex> path_index;
  std::shared_ptr<const commits::CommitIndex> commit_index;
  std::optional<git_oid> head;
  {
    auto entry = warm.entry(path->string());
    std::lock_guard lock(entry->mu);
    // Paths: as git lists them for the working tree (none for a bare repository).
    if (const char* workdir = git_repository_workdir(repo->get())) {
      if (!entry->paths || !entry->paths->current()) {
        // Lets go of the stale listing before the new one is built, so this entry does not hold
        // both at once. If the build fails the entry stays empty and the next search builds again.
        entry->paths.reset();
        auto built = paths::PathIndex::build(workdir, git_repository_path(repo->get()),
                                             git_repository_commondir(repo->get()), warm.clock());
        if (!built) return map_git_err("SEARCH.PATHS", path->string(), built.error().message);
        entry->paths = std::make_shared<const paths::PathIndex>(std::move(*built));
        warm.count_path_build();
        rebuilt = true;
      }
      path_index = entry->paths;
    }
    std::vector<paths::PathMatch> files;
    if (path_index) path_index->match(g.q, g.n, files);
    for (auto& f : files) {
      v1::SearchResult r;
      r.mutable_file()->set_path(std::move(f.path));
      for (auto o : f.offsets) r.mutable_file()->add_match_indices(o);
      g.results.push_back(std::move(r));
    }
    // Commits: only when the paths left room, so a full answer opens no walker.
    if (!g.full()) {
      auto resolved = resolve_head(repo->get());
      if (!resolved) return resolved.error();
      head = *resolved;
      // Null stands for an unborn HEAD, in the check and in the build alike.
      const git_oid* h = head ? &*head : nullptr;
      if (!entry->commits || !entry->commits->current(h)) {
        entry->commits.reset();
        auto built = commits::CommitIndex::build(repo->get(), h);
        if (!built) return built.error();
        entry->commits = std::make_shared<const commits::CommitIndex>(std::move(*built));
        warm.count_commit_build();
        rebuilt = true;
      }
      commit_index = entry->commits;
    }
  }
  if (commit_index) {
    std::vector<commits::CommitMatch> found;
    // Passes the room that is left: with a limit of 50 and 12 paths found, 38. It cannot wrap
    // below zero, because `commit_index` is set only when the paths did not fill the answer.
    commit_index->match(g.q, g.n - g.results.size(), found);
    for (auto& c : found) {
      v1::SearchResult r;
      auto* cr = r.mutable_commit();
      cr->set_sha(std::move(c.sha));
      cr->set_summary(std::move(c.summary));
      cr->set_author(std::move(c.author));
      cr->set_timestamp(c.time);
      g.results.push_back(std::move(r));
    }
  }
  if (!g.full()) gather_refs(repo->get(), g);
  // The repository is closed before trimming, so the memory it frees can go back to the system
  // too. The entry's lock was released above, which lets trim measure this entry.
  repo->reset();
  warm.trim(rebuilt);
  return std::move(g.results);
}

grpc::Status SearchSvc::GlobalSearch(grpc::ServerContext*, const v1::SearchRequest* request,
                                     grpc::ServerWriter<v1::SearchResult>* writer) {
  auto results = global_search(*request, warm_);
  if (!results) return to_grpc_status(results.error());
  for (const auto& r : *results) {
    if (!writer->Write(r)) break;  // the caller has gone away
  }
  return grpc::Status::OK;
}

}  // namespace ostrel::search::query
