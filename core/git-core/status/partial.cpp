#include "status/partial.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "status/engine.h"

namespace ostrel::git_core::status {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether `entry` is `path` or lies below it.
bool covered(std::string_view entry, std::string_view path) {
  return entry.size() >= path.size() && entry.compare(0, path.size(), path) == 0 &&
         (entry.size() == path.size() || entry[path.size()] == '/');
}

// Whether git's listing of this path alone is the whole listing's entries for it.
bool path_listable(const std::string& root, const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  std::string prefix = root;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view name = std::string_view(path).substr(start, slash == std::string::npos ? slash : slash - start);
    // git's own files, and files that change the rules for other paths.
    if (name.empty() || name == "." || name == ".." || name == ".git" || name == ".gitignore" ||
        name == ".gitattributes" || name == ".gitmodules")
      return false;
    prefix += "/";
    prefix += name;
    // A repository of its own (a submodule, a nested clone): its state shows on its folder.
    if (exists(prefix + "/.git")) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

ListingProof take_listing_proof(git_repository* repo) {
  ListingProof p;
  std::vector<std::string> files = repository_files(repo);
  // The indexer passes on no path of the root that begins with ".git", so a change to the root's
  // rule files can only show here.
  if (const char* workdir = git_repository_workdir(repo)) {
    for (const char* name : {".gitignore", ".gitattributes", ".gitmodules"})
      files.push_back(std::string(workdir) + name);
  }
  for (auto& f : files) {
    StatKey k = stat_key(f);
    p.files.emplace_back(std::move(f), k);
  }
  p.state = read_repo_state(repo);
  return p;
}

bool paths_allow_partial_listing(const std::string& root, const std::vector<std::string>& paths) {
  if (paths.empty() || paths.size() > kMaxPartialPaths) return false;
  return std::all_of(paths.begin(), paths.end(), [&](const std::string& p) { return path_listable(root, p); });
}

std::vector<CandidateEntry> merge_partial_candidates(const std::vector<CandidateEntry>& kept,
                                                     const std::vector<std::string>& paths,
                                                     std::vector<CandidateEntry> fresh) {
  std::vector<CandidateEntry> out;
  out.reserve(kept.size() + fresh.size());
  for (const auto& c : kept) {
    bool replaced = std::any_of(paths.begin(), paths.end(), [&](const std::string& p) { return covered(c.path, p); });
    if (!replaced) out.push_back(c);
  }
  for (auto& c : fresh) out.push_back(std::move(c));
  sort_candidates(out);
  out.erase(std::unique(out.begin(), out.end(),
                        [](const CandidateEntry& a, const CandidateEntry& b) {
                          return a.path == b.path && a.status == b.status;
                        }),
            out.end());
  return out;
}

Result<ProbeSeed> collect_probe_seed_of_paths(ServiceContext& ctx, git_repository* repo, const std::string& root,
                                              const KeptListing& kept, const std::vector<std::string>& paths,
                                              std::vector<CandidateEntry>* listed) {
  ProbeSeed seed;
  seed.context = build_status_context(repo);
  seed.context->git_fallback = kept.git_fallback;
  seed.meta = std::make_unique<MetaCache>();
  seed.meta->head_oids = kept.head_oids;
  seed.meta->index_oids = kept.index_oids;
  auto fresh = collect_candidates_of_paths(ctx, *seed.context, *seed.meta, paths);
  if (!fresh) return internal_error(fresh.error().message);
  auto merged = merge_partial_candidates(kept.candidates, paths, std::move(*fresh));
  if (listed) *listed = merged;
  return probe_seed_from_candidates(ctx, std::move(seed), std::move(merged), root);
}

}  // namespace ostrel::git_core::status
