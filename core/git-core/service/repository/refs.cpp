// Branch listing and changes, tags, ahead/behind counts.
#include <algorithm>

#include "service/repository_service.h"
#include "context/request_checks.h"
#include "status/invalidate.h"
#include "ostrel/common/rpc/status.h"
#include "refs/ahead_behind.h"
#include "refs/branch_changes.h"
#include "refs/branch_listing.h"
#include "refs/branch_pages.h"
#include "base/libgit2.h"
#include "refs/tag_list.h"
#include "refs/pages.h"
#include "refstore/ref_listing.h"
#include "repo/registry.h"
#include "refs/tag_changes.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

// Serves branch and tag requests: each method finds the repository, hands the work to the refs
// module and turns the result into a bounded gRPC status. The two listings open the repository,
// take a shared read-only listing and copy one page of it into the response; the client passes the
// returned token back to get the next page. The changing methods work from the path and id that
// resolving filled in, so they return early when it fails. Listing branches also feeds the
// ahead/behind cache.
grpc::Status RepositoryServiceImpl::ListBranches(Ctx*, const ListBranchesRequest* req, ListBranchesResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto repo = open_repository_or_fail(ref.path);
  if (!repo) return bounded_status(git_status(std::move(repo).error()));
  int scope = static_cast<int>(req->scope());
  // A scope outside 0 to 3 is listed as scope 0 instead of being refused: 7 becomes 0, 3 stays 3.
  if (scope < 0 || scope > 3) scope = 0;
  const std::string code = "GIT.REPO.LIST_BRANCHES_FAILED";
  // Points to const because the listing may be shared with other holders; the response gets copies
  // and nothing may be moved out of it.
  std::shared_ptr<const refs::BranchListing> listing;
  if (int rc = refs::branch_listing(ctx_, repo->get(), scope, req->query(), listing); rc < 0)
    return bounded_status(git_status(git_failure(code, ref.path.string(), last_libgit2_error(rc))));
  // The listing already holds HEAD's upstream and counts, so they are cached under the repository
  // id here. Without a head the cache is left as it was.
  if (listing->has_head) {
    AheadBehindResponse ab;
    ab.set_upstream(listing->head_upstream);
    ab.set_ahead(static_cast<int32_t>(listing->head_ahead));
    ab.set_behind(static_cast<int32_t>(listing->head_behind));
    refs::cache_ahead_behind(ctx_, ref.id, ab);
  }
  const auto& names = listing->names;
  const auto& infos = listing->infos;
  // Both lists are paged by the details; the names of a page are those up to its last detail.
  auto page = refs::page_after(
      infos, req->page_token(), req->limit(),
      [](const BranchInfo& d) -> const std::string& { return d.name().value(); },
      [](const BranchInfo& d) { return d.ByteSizeLong() + 2 * d.name().value().size() + 16; });
  // Starts strictly after the token: with names a, b, c, d and token "b" the page begins at c. The
  // binary search needs the names sorted by std::string's own order; another order would skip or
  // repeat names between pages.
  auto first_name =
      req->page_token().empty() ? names.begin() : std::upper_bound(names.begin(), names.end(), req->page_token());
  // The end includes the name equal to the next token: from an empty token with next token "c",
  // names a, b and c go out and d waits for the following page. An empty next token marks the last
  // page, which takes all remaining names, also those sorting after the last detail.
  auto last_name = page.next_token.empty() ? names.end() : std::upper_bound(first_name, names.end(), page.next_token);
  for (auto n = first_name; n != last_name; ++n) resp->add_branches()->set_value(*n);
  // The page is a half-open index range, so equal bounds add no details.
  for (std::size_t i = page.first; i < page.last; ++i) *resp->add_details() = infos[i];
  resp->set_next_page_token(page.next_token);
  // Counts the details of the whole listing, not of this page, and not the names, which can differ
  // in number.
  resp->set_total(static_cast<uint32_t>(infos.size()));
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetAheadBehind(Ctx*, const AheadBehindRequest* req, AheadBehindResponse* resp) {
  // Only the presence of the id is checked here; the value goes to the collector without
  // resolve_repo, so an unknown id is the collector's to answer.
  if (!req->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id"};
  return bounded_status(git_status(refs::collect_ahead_behind(ctx_, req->repo_id().value(), resp)));
}

grpc::Status RepositoryServiceImpl::CreateBranch(Ctx*, const CreateBranchRequest* req, CreateBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // The start point is passed twice: once to create the branch, once with the path so that
  // with_revision_code can look at the revision the request named.
  return bounded_status(
      with_revision_code(git_status(refs::create_branch(ctx_, ref.path, ref.id, req->name(), req->start_point())),
                         ref.path, {req->start_point()}));
}

grpc::Status RepositoryServiceImpl::DeleteBranch(Ctx*, const DeleteBranchRequest* req, DeleteBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(git_status(refs::delete_branch(ctx_, ref.path, ref.id, req->name(), req->force())));
}

grpc::Status RepositoryServiceImpl::RenameBranch(Ctx*, const RenameBranchRequest* req, RenameBranchResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // The result is held back, not returned at once, so that the cached status is dropped after a
  // failed rename as well as a successful one.
  auto renamed = refs::rename_branch(ctx_, ref.path, ref.id, req->name(), req->new_name());
  // Renaming the checked-out branch changes HEAD's name, which a cached status still gives.
  status::invalidate_status(ctx_, ref.id);
  return bounded_status(git_status(std::move(renamed)));
}

grpc::Status RepositoryServiceImpl::SetBranchUpstream(Ctx*, const SetBranchUpstreamRequest* req,
                                                      SetBranchUpstreamResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(
      git_status(refs::set_branch_upstream(ctx_, ref.path, ref.id, req->name(), req->upstream(), req->unset())));
}

grpc::Status RepositoryServiceImpl::ListTags(Ctx*, const ListTagsRequest* req, ListTagsResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto repo = open_repository_or_fail(ref.path);
  if (!repo) return bounded_status(git_status(std::move(repo).error()));
  std::shared_ptr<const refs::TagListing> listing;
  // Only a negative code is a failure; zero and above go on to paging.
  if (int rc = refs::tag_listing(ctx_, repo->get(), listing); rc < 0)
    return bounded_status(
        git_status(git_failure("GIT.REPO.LIST_TAGS_FAILED", ref.path.string(), last_libgit2_error(rc))));
  const auto& tags = *listing;
  auto page = refs::page_after(
      tags, req->page_token(), req->limit(), [](const refs::TagDetails& t) -> const std::string& { return t.name; },
      [](const refs::TagDetails& t) {
        // Estimates what one tag adds to the page. The name counts twice because it is sent both
        // in the tags and in the details. For "v1.0" with full ref "refs/tags/v1.0", a
        // 40-character target, type "commit" and no annotation: 8 + 14 + 40 + 6 + 0 + 32 = 100. A
        // field added to the details below belongs in this sum too.
        return 2 * t.name.size() + t.full_ref.size() + t.target.size() + t.target_object_type.size() +
               t.annotation.value_or("").size() + 32;
      });
  resp->set_next_page_token(page.next_token);
  resp->set_total(static_cast<uint32_t>(tags.size()));
  for (std::size_t i = page.first; i < page.last; ++i) {
    const auto& t = tags[i];
    resp->add_tags()->set_value(t.name);
    TagInfo* info = resp->add_details();
    info->set_name(t.name);
    info->set_full_ref(t.full_ref);
    info->set_target(t.target);
    // The two enums are one apart: a listing kind of 0 goes out as 1, and 1 as 2. Reordering
    // either enum would still compile but send wrong kinds.
    info->set_kind(static_cast<TagKind>(static_cast<int>(t.kind) + 1));
    // A tag without an annotation and one with an empty annotation look the same to the client.
    info->set_annotation(t.annotation.value_or(""));
    info->set_target_object_type(t.target_object_type);
    info->set_target_is_commit(t.target_is_commit);
  }
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::CreateTag(Ctx*, const CreateTagRequest* req, CreateTagResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // The trailing underscore comes from protobuf, which adds it to accessors whose field name is a
  // C++ keyword.
  return bounded_status(
      git_status(refs::create_tag(ctx_, ref.path, ref.id, req->name(), req->target(), req->message(), req->signed_())));
}

grpc::Status RepositoryServiceImpl::DeleteTag(Ctx*, const DeleteTagRequest* req, DeleteTagResponse*) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  return bounded_status(git_status(refs::delete_tag(ctx_, ref.path, ref.id, req->name())));
}

}  // namespace ostrel::git_core::service
