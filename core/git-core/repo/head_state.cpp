/*
 * Reads what HEAD is through libgit2 and asks the git command only for the tag name of a detached
 * HEAD. The functions that return a name treat an unreadable HEAD as no answer and clear libgit2's
 * error, while current_head_oid reports it as a failure. commitish_arg_for_repo leaves HEAD alone
 * and turns a given target into an argument for git.
 */
#include "repo/head_state.h"

#include <filesystem>

#include "context/context.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::repo {

Result<> current_head_oid(git_repository* repo, git_oid* out) {
  git_reference* raw = nullptr;
  // libgit2 follows HEAD to its branch here, so a new repository without commits fails at this
  // point.
  if (int rc = git_repository_head(&raw, repo); rc < 0)
    return git_failure("GIT.REPO.HEAD_FAILED", "HEAD", last_libgit2_error(rc));
  ReferencePtr head(raw);
  const git_oid* target = git_reference_target(raw);
  if (!target) return Error{ErrorCode::kFailedPrecondition, "Repository HEAD does not point to a commit."};
  // Copied because the id belongs to the reference, which is freed on return.
  git_oid_cpy(out, target);
  return success();
}

std::string current_head_ref(const ServiceContext& ctx, git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) < 0) {
    git_error_clear();
    return "";
  }
  ReferencePtr head(raw);
  std::string_view name = git_reference_name(raw);
  if (git_reference_is_branch(raw)) return is_valid_utf8(name) ? std::string(name) : std::string();
  if (name == "HEAD") {
    const char* workdir = git_repository_workdir(repo);
    // A bare repository has no working directory, so git runs in the repository folder itself.
    std::filesystem::path dir = workdir ? workdir : git_repository_path(repo);
    // describe fails when no tag sits on this very commit, and the name stays "HEAD"; with a tag
    // v1.2 the result is "refs/tags/v1.2".
    auto tag = run_git_query(ctx, dir, {"describe", "--tags", "--exact-match", "HEAD"});
    if (tag && !tag->empty()) return "refs/tags/" + *tag;
  }
  if (is_valid_utf8(name)) return std::string(name);
  const git_oid* target = git_reference_target(raw);
  if (!target) return "";
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, target);
  return buf;
}

std::optional<std::string> current_local_branch_name(git_repository* repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo) < 0) {
    git_error_clear();
    return std::nullopt;
  }
  ReferencePtr head(raw);
  if (!git_reference_is_branch(raw)) return std::nullopt;
  // 11 is the length of "refs/heads/", which the branch check above guarantees:
  // "refs/heads/feature/x" gives "feature/x".
  std::string_view short_name = std::string_view(git_reference_name(raw)).substr(11);
  if (!is_valid_utf8(short_name)) return std::nullopt;
  return std::string(short_name);
}

Result<> current_local_branch_ref(git_repository* repo, std::string* out) {
  auto name = current_local_branch_name(repo);
  if (!name) return Error{ErrorCode::kFailedPrecondition, "This action requires an active local branch."};
  *out = "refs/heads/" + *name;
  return success();
}

std::optional<std::string> commitish_arg_for_repo(git_repository* repo, std::string_view target, std::string_view label,
                                                  Libgit2Error* error) {
  // An empty target is a valid answer, distinct from the empty optional that means failure.
  if (target.empty()) return std::string();
  std::string t(target);
  // Only full tag refs are resolved here; a short "v1.2" passes through unchecked.
  if (!t.starts_with("refs/tags/")) return t;
  git_object* raw = nullptr;
  if (int rc = git_revparse_single(&raw, repo, t.c_str()); rc < 0) {
    if (error) *error = last_libgit2_error(rc);
    return std::nullopt;
  }
  ObjectPtr obj(raw);
  git_object* peeled = nullptr;
  // An annotated tag is an object of its own; "^{commit}" makes git use the commit behind it.
  if (git_object_peel(&peeled, raw, GIT_OBJECT_COMMIT) == 0) {
    git_object_free(peeled);
    return t + "^{commit}";
  }
  git_error_clear();
  // Peel as far as it goes to name what the tag leads to.
  git_object_t kind = git_object_type(raw);
  // A tag object is followed to the first object that is no tag. A ref straight to a blob or tree
  // cannot be peeled and keeps its own type in the message.
  if (git_object_peel(&peeled, raw, GIT_OBJECT_ANY) == 0) {
    git_object_t reached = git_object_type(peeled);
    if (std::string_view(object_type_name(reached)) != "unknown") kind = reached;
    git_object_free(peeled);
  }
  git_error_clear();
  if (error) {
    *error = Libgit2Error{};
    error->message = "tag " + t + " points to a " + object_type_name(kind) + " object, not a commit; " +
                     std::string(label) + " requires a commit tag";
  }
  return std::nullopt;
}

}  // namespace ostrel::git_core::repo
