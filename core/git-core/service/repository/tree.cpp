// Folder listings for the file browser, kept per commit id.
#include <spdlog/spdlog.h>

#include "base/libgit2.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "status/store.h"
#include "tree/listing.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;
// The reply's entries, not the tree file reader's (ostrel/common/tree_file.h) of the same name.
using gitclient::v1::TreeEntry;

namespace {

// A folder of many entries crosses in windows: the reply stays under the 4 MiB a stock client
// accepts, though it always holds one entry when any is left.
constexpr std::size_t kTreeReplyBytes = 3u << 20;

void fill_tree_list_window(std::vector<TreeEntry> entries, const TreeListRequest& req, TreeListResponse* resp) {
  resp->set_entries_total(static_cast<std::uint32_t>(entries.size()));
  std::size_t bytes = 0;
  for (std::size_t i = req.entries_offset(); i < entries.size(); ++i) {
    if (req.entries_limit() != 0 && static_cast<std::size_t>(resp->entries_size()) >= req.entries_limit()) break;
    const std::size_t cost = entries[i].ByteSizeLong() + 6;  // with its field tag and length
    if (resp->entries_size() > 0 && bytes + cost > kTreeReplyBytes) break;
    bytes += cost;
    *resp->add_entries() = std::move(entries[i]);
  }
}

}  // namespace

grpc::Status RepositoryServiceImpl::GetTreeList(Ctx*, const TreeListRequest* req, TreeListResponse* resp) {
  if (!req->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id"};
  spdlog::info("get_tree_list called for repo_id: {}, sha: {}, path: '{}'", bounded_quote(req->repo_id().value()),
               bounded_quote(req->commit_sha()), bounded_quote(req->path()));
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  // libgit2 would read either text cut at a NUL, naming another folder or revision.
  if (req->path().find('\0') != std::string::npos || req->commit_sha().find('\0') != std::string::npos)
    return {grpc::StatusCode::INVALID_ARGUMENT, "path must not contain a NUL byte"};
  std::string revision = req->commit_sha();
  std::string key;
  if (revision != "WIP") {
    // Listings are kept per commit id: a branch name moves, the commit it named does not.
    Libgit2Error err;
    auto repo = open_repository(ref.path, &err);
    if (!repo) return {grpc::StatusCode::INTERNAL, libgit2_error_text(err)};
    git_object* raw = nullptr;
    int rc = git_revparse_single(&raw, repo->get(), revision.c_str());
    // libgit2 quotes the revision it could not find. A text that is no revision at all (an empty
    // one among them) is the caller's mistake, not the service's.
    if (rc != 0) return {revision_failure_code(rc), bounded_quote(libgit2_error_text(last_libgit2_error(rc)), 1024)};
    ObjectPtr obj(raw);
    git_object* peeled = nullptr;
    rc = git_object_peel(&peeled, obj.get(), GIT_OBJECT_COMMIT);
    // A tree or a blob has no commit to list.
    if (rc != 0)
      return {revision_failure_code(rc == GIT_EINVALIDSPEC ? GIT_EPEEL : rc),
              bounded_quote(libgit2_error_text(last_libgit2_error(rc)), 1024)};
    ObjectPtr commit(peeled);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, git_object_id(commit.get()));
    revision = hex;
    key = ref.id + ":" + revision + ":" + req->path();
    if (auto hit = status::status_caches(ctx_).trees.get(key)) {
      fill_tree_list_window(std::move(*hit), *req, resp);
      return grpc::Status::OK;
    }
  }
  auto listed = tree::collect_tree_list(ref.path, revision, req->path());
  if (!listed) return {grpc::StatusCode::INTERNAL, bounded_quote(listed.error().message, 1024)};
  if (!key.empty()) status::status_caches(ctx_).trees.put(key, *listed);
  fill_tree_list_window(std::move(*listed), *req, resp);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
