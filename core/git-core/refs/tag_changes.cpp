#include "refs/tag_changes.h"

#include "history/caches.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::refs {

Result<std::vector<std::string>> build_create_tag_args(std::string_view name, std::string_view target,
                                                         std::string_view message, bool is_signed) {
  std::string n = std::string(trim_unicode_white_space(name)), t = std::string(trim_unicode_white_space(target)), m = std::string(trim_unicode_white_space(message));
  if (n.empty()) return internal_error("Tag name is required.");
  if (is_signed && m.empty()) return internal_error("Signed tags require an annotation message.");
  if (auto refusal = refuse_option_name(n, "Tag name")) return internal_error(*refusal);
  std::vector<std::string> args{"tag"};
  if (is_signed) args.push_back("-s");
  else if (!m.empty()) args.push_back("-a");
  if (!m.empty()) {
    args.push_back("-m");
    args.push_back(m);
  }
  args.push_back("--end-of-options");
  args.push_back(n);
  if (!t.empty()) args.push_back(t);
  return args;
}

std::string normalize_tag_name(std::string_view text) {
  std::string t = std::string(trim_unicode_white_space(text));
  std::string_view v = t;
  while (v.starts_with("refs/tags/")) v.remove_prefix(10);
  return std::string(v);
}

std::string build_tag_push_refspec(std::string_view tag, bool force, bool del) {
  std::string ref = "refs/tags/" + std::string(tag);
  if (del) return ":" + ref;
  return (force ? "+" : "") + ref + ":" + ref;
}

Result<> create_tag(ServiceContext& g, const std::filesystem::path& path, std::string_view repo_id, std::string_view name,
                        std::string_view target, std::string_view message, bool is_signed) {
  std::string n = std::string(trim_unicode_white_space(name)), t = std::string(trim_unicode_white_space(target)), m = std::string(trim_unicode_white_space(message));
  if (n.empty()) return Error{ErrorCode::kInvalidArgument, "Tag name is required."};
  if (is_signed && m.empty()) return Error{ErrorCode::kInvalidArgument, "Signed tags require an annotation message."};
  if (auto refusal = refuse_option_name(n, "Tag name")) return Error{ErrorCode::kInvalidArgument, *refusal};
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return git_failure("GIT.REPO.OPEN_FAILED", path.string(), err);
  if (!t.empty()) {
    git_object* obj = nullptr;
    if (int rc = git_revparse_single(&obj, repo->get(), t.c_str()); rc < 0)
      return git_failure("GIT.TAG.CREATE_FAILED", path.string(), last_libgit2_error(rc));
    git_object_free(obj);
  }
  auto args = build_create_tag_args(n, t, m, is_signed);
  if (!args) return Error{ErrorCode::kInvalidArgument, args.error().message};
  if (auto run = run_git_command(g, path, *args); !run) return git_failure("GIT.TAG.CREATE_FAILED", path.string(), run.error().message);
  return history::refresh_repo_ref_state(g, path, repo_id, "GIT.TAG.CREATE_FAILED");
}

Result<> delete_tag(ServiceContext& g, const std::filesystem::path& path, std::string_view repo_id, std::string_view name) {
  std::string n = std::string(trim_unicode_white_space(name));
  if (n.empty()) return Error{ErrorCode::kInvalidArgument, "Tag name is required."};
  if (auto refusal = refuse_option_name(n, "Tag name")) return Error{ErrorCode::kInvalidArgument, *refusal};
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return git_failure("GIT.REPO.OPEN_FAILED", path.string(), err);
  std::string full = "refs/tags/" + n;
  git_reference* ref = nullptr;
  if (int rc = git_reference_lookup(&ref, repo->get(), full.c_str()); rc < 0)
    return git_failure("GIT.TAG.DELETE_FAILED", path.string(), last_libgit2_error(rc));
  git_reference_free(ref);
  if (auto run = run_git_command(g, path, {"tag", "-d", "--end-of-options", n}); !run)
    return git_failure("GIT.TAG.DELETE_FAILED", path.string(), run.error().message);
  return history::refresh_repo_ref_state(g, path, repo_id, "GIT.TAG.DELETE_FAILED");
}

}  // namespace ostrel::git_core::refs
