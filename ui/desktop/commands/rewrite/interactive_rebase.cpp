#include "commands/rewrite/interactive_rebase.h"

#include "commands/answer.h"
#include "commands/record.h"
#include "commands/rewrite/records.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::rewrite {
namespace v1 = ::gitclient::v1;

namespace {

struct StepInput {
  std::string commit_id;
  std::string action;
  std::optional<std::string> new_message;
  static constexpr auto fields() {
    using R = StepInput;
    return std::tuple{field("commit_id", &R::commit_id), field("action", &R::action),
                      field("new_message", &R::new_message)};
  }
};

// The "steps" array of snake-case step objects; errors carry the command's argument error text.
Result<std::vector<StepInput>> read_steps(const CommandRequest& req) {
  auto fail = [&](const std::string& reason) {
    return Error{ErrorCode::kInvalidArgument, arg_error("steps", req.name, reason)};
  };
  if (!req.args.contains("steps")) return fail("missing field `steps`");
  const Json& steps = req.args["steps"];
  if (!steps.is_array()) return fail(formats::record_fields::invalid_type(steps, "a sequence"));
  std::vector<StepInput> out;
  for (const Json& s : steps) {
    auto step = read_record<StepInput>(s, ReadRules{.name = "InteractiveRebaseStepInputPayload"});
    if (!step) return fail(step.error().message);
    out.push_back(std::move(*step));
  }
  return out;
}

Json preview_payload(const v1::PreviewInteractiveRebaseResponse& r) {
  Json out = Json::object();
  out["upstream"] = r.upstream();
  out["uses_root"] = r.uses_root();
  std::vector<InteractiveRebaseCommitPayload> commits;
  for (const auto& c : r.commits())
    commits.push_back(
        InteractiveRebaseCommitPayload{c.commit_id(), c.summary(), c.author(), c.timestamp(), c.message()});
  out["commits"] = to_json_array(commits);
  return out;
}

}  // namespace

void preview(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(start, args.text("startCommit"), req);
  v1::PreviewInteractiveRebaseRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_start_commit(*start);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::PreviewInteractiveRebase, r,
               preview_payload);
}

void start(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(start_commit, args.text("startCommit"), req);
  OSTREL_READ_ARG(steps, read_steps(req), req);
  v1::StartInteractiveRebaseRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_start_commit(*start_commit);
  for (const auto& s : *steps) {
    auto action = interactive_rebase_action_value(s.action);
    if (!action) return req.responder.fail(failure_of(action.error()));
    auto* step = r.add_steps();
    step->set_commit_id(s.commit_id);
    step->set_action(static_cast<v1::InteractiveRebaseAction>(*action));
    step->set_new_message(s.new_message.value_or(""));
  }
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::StartInteractiveRebase, r,
               message_object);
}

Result<std::int32_t> interactive_rebase_action_value(std::string_view action) {
  std::string word = ascii_lower(trim_unicode_white_space(action));
  static constexpr std::pair<const char*, std::int32_t> words[] = {{"pick", v1::INTERACTIVE_REBASE_ACTION_PICK},
                                                                   {"squash", v1::INTERACTIVE_REBASE_ACTION_SQUASH},
                                                                   {"fixup", v1::INTERACTIVE_REBASE_ACTION_FIXUP},
                                                                   {"drop", v1::INTERACTIVE_REBASE_ACTION_DROP},
                                                                   {"reword", v1::INTERACTIVE_REBASE_ACTION_REWORD}};
  for (auto [w, n] : words)
    if (word == w) return n;
  return Error{ErrorCode::kInvalidArgument, "Unsupported interactive rebase action: " + std::string(action)};
}

}  // namespace ostrel::desktop::commands::rewrite
