/*
 * Makes a commit by running git with a message file, after the stored policy has accepted it.
 * run_git_commit composes the message, describes the coming commit to the policy, writes the file
 * to the run directory and starts git with the built arguments. The file is removed whether git
 * succeeds or not; after a success the caches are refreshed and the new HEAD id is read back. The
 * sign-off test is made on the composed message, and its result also decides the git arguments.
 */
#include "commit/create.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "context/context.h"
#include "history/caches.h"
#include "base/text.h"
#include "base/libgit2.h"
#include "base/git_runner.h"
#include "policy/rules.h"
#include "policy/store.h"
#include "repo/head_state.h"
#include "repo/leftovers.h"
#include "status/invalidate.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::commit {

// "Fix \n" with " Why \n" gives "Fix\n\nWhy". White space at the start of the summary stays, and a
// blank description adds no separator.
std::string compose_commit_message(std::string_view summary, std::string_view description) {
  std::string msg(trim_unicode_white_space_end(summary));
  std::string_view body = trim_unicode_white_space(description);
  if (!body.empty()) {
    msg += "\n\n";
    msg.append(body);
  }
  return msg;
}

// Line breaks go between violations, so the text has no trailing one and is empty for an empty
// list.
std::string format_policy_violations(const std::vector<gitclient::v1::PolicyViolation>& violations) {
  std::string out;
  for (const auto& v : violations) {
    if (!out.empty()) out += '\n';
    out += v.message();
    if (!v.hint().empty()) out += " (" + v.hint() + ")";
  }
  return out;
}

bool commit_message_has_signoff(std::string_view message) { return policy::message_has_signoff(message); }

gitclient::v1::CommitValidationRequest commit_policy_input(git_repository* repo, std::string_view repo_id,
                                                           const std::string& message, bool sign, bool signoff) {
  gitclient::v1::CommitValidationRequest req;
  req.mutable_repo_id()->set_value(std::string(repo_id));
  // Without a current local branch the policy sees an empty branch name.
  req.set_branch(repo::current_local_branch_name(repo).value_or(""));
  req.set_message(message);
  req.set_is_signed(sign);
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) == 0) {
    ConfigPtr config(raw);
    Buf email;
    // The signer stays unset when the configuration cannot be read or has no user.email; neither
    // stops the commit here.
    if (git_config_get_string_buf(&email.b, config.get(), "user.email") == 0)
      req.set_signer(std::string(email.b.ptr, email.b.size));
  }
  // A failed lookup above leaves a libgit2 error behind; it is cleared so that a later report does
  // not pick it up.
  git_error_clear();
  // A requested sign-off counts as present, because git adds the line only when it makes the
  // commit, after this check.
  req.set_has_signoff(signoff || commit_message_has_signoff(message));
  return req;
}

std::vector<std::string> build_commit_args(const std::string& message_file, bool amend, bool sign, bool signoff,
                                           bool message_has_signoff) {
  std::vector<std::string> args{"commit", "-F", message_file};
  if (amend) args.push_back("--amend");
  // Said explicitly both ways, so that commit.gpgsign in the configuration cannot sign a commit
  // requested without a signature.
  args.push_back(sign ? "-S" : "--no-gpg-sign");
  // A message that already has a sign-off line gets no --signoff, even when one is requested.
  if (signoff && !message_has_signoff) args.push_back("--signoff");
  return args;
}

Result<> run_git_commit(ServiceContext& ctx, const std::filesystem::path& path, std::string_view repo_id,
                        const gitclient::v1::CommitRequest& req, gitclient::v1::CommitResponse* out) {
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return Error{ErrorCode::kInternal, "Failed to open repo: " + libgit2_error_text(err)};
  if (ctx.run_dir.empty()) return Error{ErrorCode::kInternal, "run dir not found"};
  // The fresh UUID gives each commit its own file, so commits under way at the same time do not
  // overwrite each other's message.
  std::filesystem::path message_file = ctx.run_dir / ("COMMIT_EDITMSG_" + new_uuid_v4());
  std::string message = compose_commit_message(req.message(), req.description());
  bool has_signoff = commit_message_has_signoff(message);
  // The stored policy is checked before anything is written.
  auto violations =
      policy::evaluate_policy(policy::load_policy_from_disk(ctx, repo_id),
                              commit_policy_input(repo->get(), repo_id, message, req.sign(), req.signoff()));
  if (!violations.empty()) return failed_precondition(format_policy_violations(violations));
  {
    // The block closes the file before git reads it. The flush is part of the test because a full
    // disk may show only when the buffered bytes are written out.
    std::ofstream f(message_file, std::ios::binary | std::ios::trunc);
    if (!f || !(f << message) || !f.flush()) {
      // Saved first, since removing the partial file can change errno.
      int e = errno;
      std::error_code ec;
      std::filesystem::remove(message_file, ec);
      return Error{ErrorCode::kInternal, std::string("Failed to write commit message: ") + std::strerror(e)};
    }
  }
  // Stays empty when HEAD has no commit yet, as before the first commit of a repository.
  std::string head_before;
  if (git_oid head; git_reference_name_to_id(&head, repo->get(), "HEAD") == 0) head_before = oid_hex(head);
  git_error_clear();
  // Should the service be killed while git commits, the next start tells whether the commit landed.
  repo::CommitMarker under_way(message_file, repo_id, path, head_before);
  auto args = build_commit_args(lossy_utf8(message_file.string()), req.amend(), req.sign(), req.signoff(), has_signoff);
  // The policy hooks git runs find this service's run directory, and so its policies.
  GitRun commit_run;
  commit_run.args = args;
  commit_run.cwd = path;
  commit_run.env = {{"OSTREL_RUN_DIR", lossy_utf8(ctx.run_dir.native())}};
  GitResult ran = run_git(ctx, commit_run);
  Result<> run = ran.ok() ? success() : Result<>(internal_error(ran.error));
  // Removed before the result is looked at, so a failed commit leaves no message file behind. The
  // error code is ignored: a failed removal does not change the outcome of the commit.
  std::error_code ec;
  std::filesystem::remove(message_file, ec);
  if (!run) return Error{ErrorCode::kInternal, run.error().message};
  status::invalidate_status(ctx, repo_id);
  // Just a warning: the commit exists by now, and an error here would tell the caller that it
  // failed.
  if (auto st = history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.COMMIT.FAILED"); !st.ok())
    spdlog::warn("Failed to refresh ref state after commit: {}", st.error().message);
  // HEAD was moved by another process, so it is read through a newly opened repository, not the
  // handle from before the commit.
  auto reopened = open_repository(path, &err);
  if (!reopened) return Error{ErrorCode::kInternal, libgit2_error_text(err)};
  git_reference* head = nullptr;
  if (int rc = git_repository_head(&head, reopened->get()); rc < 0)
    return Error{ErrorCode::kInternal, libgit2_error_text(last_libgit2_error(rc))};
  ReferencePtr owned(head);
  // Null would mean a symbolic reference; git_repository_head answers with the resolved one.
  const git_oid* target = git_reference_target(head);
  if (!target) return Error{ErrorCode::kInternal, "No HEAD target"};
  // One byte more than the hex digits, for the ending NUL.
  char buf[GIT_OID_HEXSZ + 1];
  git_oid_tostr(buf, sizeof buf, target);
  out->set_commit_id(buf);
  return success();
}

}  // namespace ostrel::git_core::commit
