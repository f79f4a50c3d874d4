/*
 * Creates and deletes tags by running git, with checks before and after, and builds the refspecs
 * that push them. create_tag and delete_tag trim and check their input, open the repository, look
 * up through libgit2 what the command depends on, run git, and end by refreshing the repository's
 * reference state. build_create_tag_args supplies the command line for creation. A signed tag is
 * read back once git has finished, since git's exit code alone does not prove that it was signed.
 */
#include "refs/tag_changes.h"

#include "refs/tag_list.h"

#include "history/caches.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::refs {

// Name "v1", target "abc" and message "first" give: tag -a -m first --end-of-options v1 abc. With
// no message and no signing, neither -s nor -a is passed and git writes a lightweight tag.
Result<std::vector<std::string>> build_create_tag_args(std::string_view name, std::string_view target,
                                                       std::string_view message, bool is_signed) {
  std::string n = std::string(trim_unicode_white_space(name)), t = std::string(trim_unicode_white_space(target)),
              m = std::string(trim_unicode_white_space(message));
  if (n.empty()) return internal_error("Tag name is required.");
  if (is_signed && m.empty()) return internal_error("Signed tags require an annotation message.");
  if (auto refusal = refuse_option_name(n, "Tag name")) return internal_error(*refusal);
  if (auto refusal = refuse_tag_name(n)) return internal_error(*refusal);
  std::vector<std::string> args{"tag"};
  if (is_signed) args.push_back("-s");
  else if (!m.empty()) args.push_back("-a");
  if (!m.empty()) {
    args.push_back("-m");
    args.push_back(m);
  }
  args.push_back("--end-of-options");
  args.push_back(n);
  // Without a target argument git tags HEAD.
  if (!t.empty()) args.push_back(t);
  return args;
}

std::string normalize_tag_name(std::string_view text) {
  std::string t = std::string(trim_unicode_white_space(text));
  // `v` only views `t`, so the result is copied out before `t` goes away.
  std::string_view v = t;
  while (v.starts_with("refs/tags/")) v.remove_prefix(10);
  return std::string(v);
}

std::string build_tag_push_refspec(std::string_view tag, bool force, bool del) {
  std::string ref = "refs/tags/" + std::string(tag);
  // An empty source side asks the remote to delete the reference: "v1" gives ":refs/tags/v1".
  // `force` plays no part here.
  if (del) return ":" + ref;
  // "v1" gives "refs/tags/v1:refs/tags/v1", and a leading "+" with `force` lets the push replace a
  // tag that the remote already holds.
  return (force ? "+" : "") + ref + ":" + ref;
}

namespace {

// True when refs/tags/<name> names a tag object whose body holds a signature block.
bool tag_carries_signature(git_repository* repo, const std::string& name) {
  git_object* obj = nullptr;
  // The full reference name keeps a branch or an abbreviated id of the same text from being
  // picked. A failed lookup counts as unsigned, so create_tag then takes its removal path.
  if (git_revparse_single(&obj, repo, ("refs/tags/" + name).c_str()) < 0) {
    git_error_clear();
    return false;
  }
  bool signed_tag = false;
  // A lightweight tag resolves straight to the tagged object, which has no tag message to search.
  if (git_object_type(obj) == GIT_OBJECT_TAG) {
    const char* message = git_tag_message(reinterpret_cast<git_tag*>(obj));
    // tag_signature_start returns the message's size when it finds no block, so a smaller value
    // means that one is there.
    signed_tag = message && tag_signature_start(message) < std::string_view(message).size();
  }
  git_object_free(obj);
  return signed_tag;
}

}  // namespace

Result<> create_tag(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                    std::string_view name, std::string_view target, std::string_view message, bool is_signed) {
  // These checks come before the repository is opened, so bad input is reported without touching
  // the disk. build_create_tag_args repeats the checks on name and message for its other callers,
  // but reports them as internal errors.
  std::string n = std::string(trim_unicode_white_space(name)), t = std::string(trim_unicode_white_space(target)),
              m = std::string(trim_unicode_white_space(message));
  if (n.empty()) return Error{ErrorCode::kInvalidArgument, "Tag name is required."};
  if (is_signed && m.empty()) return Error{ErrorCode::kInvalidArgument, "Signed tags require an annotation message."};
  if (auto refusal = refuse_option_name(n, "Tag name")) return Error{ErrorCode::kInvalidArgument, *refusal};
  if (auto refusal = refuse_tag_name(n)) return git_failure("GIT.TAG.CREATE_FAILED", path.string(), *refusal);
  // c_str() ends at the first NUL, so the lookup below would resolve only the text before it and
  // not the target that was asked for.
  if (t.find('\0') != std::string::npos)
    return Error{ErrorCode::kInvalidArgument, "'" + git::escaped_name(t) + "' is not a valid target"};
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  // Resolving the target first reports an unknown one with libgit2's message before git runs. Only
  // the outcome matters, so the object is freed at once and git gets the text itself.
  if (!t.empty()) {
    git_object* obj = nullptr;
    if (int rc = git_revparse_single(&obj, repo->get(), t.c_str()); rc < 0)
      return git_failure("GIT.TAG.CREATE_FAILED", path.string(), last_libgit2_error(rc));
    git_object_free(obj);
  }
  auto args = build_create_tag_args(n, t, m, is_signed);
  if (!args) return Error{ErrorCode::kInvalidArgument, args.error().message};
  if (auto run = run_git_command(ctx, path, *args); !run)
    return git_failure("GIT.TAG.CREATE_FAILED", path.string(), run.error().message);
  // git exits 0 and writes an unsigned tag when its signer cannot load the key: a tag asked to be
  // signed that carries no signature is taken back and reported, never answered as signed.
  if (is_signed && !tag_carries_signature(repo->get(), n)) {
    auto removed = run_git_command(ctx, path, {"tag", "-d", "--end-of-options", n});
    std::string text = "The tag was written without a signature: check user.signingkey and gpg.format";
    if (!removed) text += "; removing the unsigned tag failed: " + removed.error().message;
    (void)history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.TAG.CREATE_FAILED");
    // The refresh above still runs because the references were touched, but its result is dropped
    // so that the caller learns of the missing signature.
    return git_failure("GIT.TAG.CREATE_FAILED", path.string(), text);
  }
  return history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.TAG.CREATE_FAILED");
}

Result<> delete_tag(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                    std::string_view name) {
  std::string n = std::string(trim_unicode_white_space(name));
  if (n.empty()) return Error{ErrorCode::kInvalidArgument, "Tag name is required."};
  if (auto refusal = refuse_option_name(n, "Tag name")) return Error{ErrorCode::kInvalidArgument, *refusal};
  if (auto refusal = refuse_tag_name(n)) return Error{ErrorCode::kInvalidArgument, *refusal};
  auto repo = open_repository_or_fail(path);
  if (!repo) return std::move(repo).error();
  std::string full = "refs/tags/" + n;
  // The lookup serves only to report a missing tag through libgit2's error; git does the deletion,
  // so the reference is freed straight away.
  git_reference* ref = nullptr;
  if (int rc = git_reference_lookup(&ref, repo->get(), full.c_str()); rc < 0)
    return git_failure("GIT.TAG.DELETE_FAILED", path.string(), last_libgit2_error(rc));
  git_reference_free(ref);
  if (auto run = run_git_command(ctx, path, {"tag", "-d", "--end-of-options", n}); !run)
    return git_failure("GIT.TAG.DELETE_FAILED", path.string(), run.error().message);
  return history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.TAG.DELETE_FAILED");
}

}  // namespace ostrel::git_core::refs
