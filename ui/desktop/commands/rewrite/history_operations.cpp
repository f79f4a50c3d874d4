#include "commands/rewrite/history_operations.h"

#include "commands/answer.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::rewrite {
namespace v1 = ::gitclient::v1;

namespace {

// The arguments cherry-pick and revert share.
struct ReplayArgs {
  std::string repo_id;
  std::string commit;
  bool no_commit = false;
  std::uint32_t mainline = 0;
  std::vector<std::string> commits;
};

Result<ReplayArgs> read_replay_args(const CommandRequest& req) {
  Args args(req.args, req.name);
  ReplayArgs out;
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  out.repo_id = *repo_id;
  auto commit = args.text("commit");
  if (!commit) return commit.error();
  out.commit = *commit;
  auto no_commit = args.optional_boolean("noCommit");
  if (!no_commit) return no_commit.error();
  out.no_commit = no_commit->value_or(false);
  auto mainline = args.optional_u32("mainline");
  if (!mainline) return mainline.error();
  out.mainline = mainline->value_or(0);
  auto commits = args.optional_text_list("commits");
  if (!commits) return commits.error();
  out.commits = std::move(*commits);
  return out;
}

template <class Req>
Req replay_request(const ReplayArgs& a) {
  Req r;
  r.mutable_repo_id()->set_value(a.repo_id);
  r.set_commit(a.commit);
  r.set_no_commit(a.no_commit);
  r.set_mainline(a.mainline);
  for (const auto& c : a.commits) r.add_commits(c);
  return r;
}

}  // namespace

void merge(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(source, args.text("source"), req);
  OSTREL_READ_ARG(hooks, args.optional_boolean("enableHooks"), req);
  OSTREL_READ_ARG(autopilot, args.optional_boolean("submoduleAutopilot"), req);
  OSTREL_READ_ARG(ff_only, args.optional_boolean("fastForwardOnly"), req);
  v1::GitMergeRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_source(*source);
  r.set_enable_hooks(hooks->value_or(false));
  r.set_submodule_autopilot(autopilot->value_or(false));
  r.set_ff_only(ff_only->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitMerge, r, message_object);
}

void rebase(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(upstream, args.text("upstream"), req);
  v1::GitRebaseRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_upstream(*upstream);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitRebase, r, message_object);
}

void cherry_pick(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(a, read_replay_args(req), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitCherryPick,
               replay_request<v1::GitCherryPickRequest>(*a), message_object);
}

void revert(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(a, read_replay_args(req), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitRevert,
               replay_request<v1::GitRevertRequest>(*a), message_object);
}

void reset(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(target, args.text("target"), req);
  OSTREL_READ_ARG(mode, args.optional_text("mode"), req);
  v1::GitResetRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_target(*target);
  r.set_mode(static_cast<v1::ResetMode>(reset_mode_from_text(*mode)));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GitReset, r, message_object);
}

std::int32_t reset_mode_from_text(const std::optional<std::string>& mode) {
  if (!mode) return v1::RESET_MODE_MIXED;
  std::string_view t = trim_unicode_white_space(*mode);
  if (t == "soft") return v1::RESET_MODE_SOFT;
  if (t == "hard") return v1::RESET_MODE_HARD;
  return v1::RESET_MODE_MIXED;
}

}  // namespace ostrel::desktop::commands::rewrite
