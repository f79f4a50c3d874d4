#include "query/global_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "ostrel/common/repo_registry.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/common/utf8.h"
#include "ostrel/git/handles.h"
#include "query/lower.h"

namespace ostrel::search::query {

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;

namespace {

Error map_git_err(std::string_view code, std::string_view path, const std::string& message) {
  return internal_error(std::string(code) + ": " + std::string(path) + " -> " + message);
}

// Invalid UTF-8 sequences become U+FFFD.
std::string lossy_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t len = 1;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xC0) len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c < 0x80 || (i + len <= s.size() && is_valid_utf8(s.substr(i, len)))) {
      out.append(s.substr(i, c < 0x80 ? 1 : len));
      i += c < 0x80 ? 1 : len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

struct Gather {
  std::string q;
  std::size_t n;
  std::vector<v1::SearchResult> results;
  bool full() const { return results.size() >= n; }
};

// Depth first, folders in the order the file system lists them, links not followed.
void walk_paths(const std::string& dir, std::size_t root_len, Gather& g) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return;
  while (dirent* e = ::readdir(d.get())) {
    if (g.full()) return;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + e->d_name;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_LNK) continue;
    if (type == DT_DIR) {
      walk_paths(path, root_len, g);
      continue;
    }
    std::string rel = lossy_utf8(std::string_view(path).substr(root_len));
    if (rel.find(".git") != std::string::npos) continue;
    LoweredText low = lower_with_origin(rel);
    auto hits = find_all(low.text, g.q);
    if (hits.empty()) continue;
    v1::SearchResult r;
    auto* f = r.mutable_file();
    f->set_path(rel);
    for (auto h : hits) f->add_match_indices(low.origin[h]);  // offsets into the path as sent
    g.results.push_back(std::move(r));
  }
}

Result<> gather_commits(git_repository* repo, Gather& g) {
  std::string gitdir = lossy_utf8(git_repository_path(repo));
  // An unborn HEAD has no commits to offer; that is not a failure.
  if (git_repository_head_unborn(repo) == 1) return success();
  git_revwalk* raw = nullptr;
  if (int rc = git_revwalk_new(&raw, repo); rc != 0) {
    return map_git_err("SEARCH.REVWALK", gitdir, git::last_libgit2_error(rc).message);
  }
  git::RevwalkPtr walk(raw);
  if (int rc = git_revwalk_push_head(walk.get()); rc != 0) {
    return map_git_err("SEARCH.REVWALK", gitdir, git::last_libgit2_error(rc).message);
  }
  git_oid id;
  for (;;) {
    if (g.full()) return success();
    int rc = git_revwalk_next(&id, walk.get());
    if (rc == GIT_ITEROVER) return success();
    if (rc != 0) return map_git_err("SEARCH.REVWALK", gitdir, git::last_libgit2_error(rc).message);
    git_commit* c = nullptr;
    if (int lc = git_commit_lookup(&c, repo, &id); lc != 0) {
      return map_git_err("SEARCH.COMMIT", gitdir, git::last_libgit2_error(lc).message);
    }
    git::CommitPtr commit(c);
    const char* summary_raw = git_commit_summary(commit.get());
    std::string summary = summary_raw && is_valid_utf8(summary_raw) ? summary_raw : "";
    const git_signature* author = git_commit_author(commit.get());
    std::string name = author && author->name && is_valid_utf8(author->name) ? author->name : "";
    std::string sha = git::oid_hex(id);
    if (lower(summary).find(g.q) != std::string::npos || lower(name).find(g.q) != std::string::npos ||
        sha.find(g.q) != std::string::npos) {
      v1::SearchResult r;
      auto* cr = r.mutable_commit();
      cr->set_sha(sha);
      cr->set_summary(summary);
      cr->set_author(name);
      cr->set_timestamp(git_commit_time(commit.get()));
      g.results.push_back(std::move(r));
    }
  }
}

void gather_refs(git_repository* repo, Gather& g) {
  git_reference_iterator* raw = nullptr;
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
    if (name && is_valid_utf8(name)) names.emplace_back(name);
  }
  for (const auto& name : names) {
    if (g.full()) return;
    std::string low = lower(name);
    if (low.find(g.q) == std::string::npos) continue;
    v1::SearchResult r;
    r.mutable_ref()->set_name(name);
    r.mutable_ref()->set_is_tag(low.rfind("refs/tags", 0) == 0);
    g.results.push_back(std::move(r));
  }
}

}  // namespace

std::uint32_t effective_limit(std::uint32_t limit) { return limit == 0 ? 50 : std::min<std::uint32_t>(limit, 500); }

Result<std::vector<v1::SearchResult>> global_search(const v1::SearchRequest& request) {
  if (!request.has_repo_id()) return invalid_argument("repo_id is required");
  Gather g{lower(trim_unicode_white_space(request.query())), effective_limit(request.limit()), {}};
  if (g.q.empty()) return std::vector<v1::SearchResult>{};
  const std::string& id = request.repo_id().value();
  // The id becomes a file name: anything that could name another file is no registered id.
  if (!is_usable_repo_id(id)) return not_found(kNotOpenedText);
  fs::path run_dir;
  try {
    run_dir = ostrel_run_dir();
  } catch (const std::exception&) {
    return not_found(kNotOpenedText);
  }
  struct stat st;
  if (::stat((run_dir / "repos").c_str(), &st) != 0) return not_found(kNotOpenedText);
  auto path = read_repo_registry(run_dir, id);
  if (!path) return not_found(kNotOpenedText);
  git::ensure_libgit2();
  git::Libgit2Error err;
  auto repo = git::open_repository(*path, &err);
  if (!repo) return map_git_err("SEARCH.REPO.OPEN_FAILED", path->string(), err.message);

  std::string root = path->string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  walk_paths(root, root.size() + 1, g);
  if (!g.full()) {
    if (auto r = gather_commits(repo->get(), g); !r) return r.error();
  }
  if (!g.full()) gather_refs(repo->get(), g);
  return std::move(g.results);
}

grpc::Status SearchSvc::GlobalSearch(grpc::ServerContext*, const v1::SearchRequest* request,
                                     grpc::ServerWriter<v1::SearchResult>* writer) {
  auto results = global_search(*request);
  if (!results) return to_grpc_status(results.error());
  for (const auto& r : *results) {
    if (!writer->Write(r)) break;  // the caller has gone away
  }
  return grpc::Status::OK;
}

}  // namespace ostrel::search::query
