/*
 * Answers the policy commands of the interface. Four handlers turn JSON arguments into a request
 * for the policy service and pass answer_unary a function that shapes the response as JSON;
 * get_enforcement instead looks at the repository's hook files. Where no policy is known,
 * get_policy for a blank repository and list_policies for a bare item both fall back on
 * default_ui_policy, so the two agree. Handlers share no state of their own beyond the client held
 * in AppState.
 */
#include "commands/policy/policy_commands.h"

#include "commands/answer.h"
#include "commands/policy/records.h"
#include "commands/record.h"
#include "commands/repo_path.h"
#include "commands/policy/hook_files.h"
#include "commands/settings_files.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::policy {
namespace v1 = ::gitclient::v1;

namespace {

// Keeps the "policy" key in the reply even when the service sent no policy: its value is then
// null, not the default policy. Both get_policy and set_policy reply in this shape.
Json policy_response(const v1::PolicyResponse& r) {
  Json o = Json::object();
  o["policy"] = r.has_policy() ? to_json(map_policy(r.policy())) : Json(nullptr);
  return o;
}

}  // namespace

void get_policy(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // With no repository open there is nothing to ask the service, so the defaults are answered at
  // once, under the same "policy" key as a real reply.
  if (is_blank(*repo_id)) {
    Json o = Json::object();
    o["policy"] = to_json(default_ui_policy());
    return req.responder.ok(std::move(o));
  }
  v1::GetPolicyRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.policy, &v1::PolicyService::Stub::GetPolicy, request, policy_response);
}

void set_policy(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(config, args.record<UiPolicyConfig>("policy", "UiPolicyConfig"), req);
  // Unlike reading, saving has no sensible default without a repository, so a blank id is a
  // failure and no request is sent.
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before editing policies."));
  v1::SetPolicyRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // Every field of the record is copied, so the request carries a whole policy and not a change to
  // one. A field added to UiPolicyConfig needs a line here and one in map_policy, or its value is
  // lost on the way.
  auto* p = request.mutable_policy();
  p->set_require_signed_commits(config->require_signed_commits);
  p->set_require_signed_tags(config->require_signed_tags);
  p->set_enforce_dco(config->enforce_dco);
  p->set_allow_unsigned_merges(config->allow_unsigned_merges);
  for (const auto& s : config->allowed_signers) p->add_allowed_signers(s);
  for (const auto& b : config->protected_branches) p->add_protected_branches(b);
  answer_unary(req.responder, *app.clients.policy, &v1::PolicyService::Stub::SetPolicy, request, policy_response);
}

void list_policies(AppState& app, CommandRequest req) {
  v1::ListPoliciesRequest request;
  answer_unary(req.responder, *app.clients.policy, &v1::PolicyService::Stub::ListPolicies, request,
               [](const v1::ListPoliciesResponse& r) {
                 Json out = Json::array();
                 for (const auto& item : r.items()) {
                   // An item without a repository id could not be matched to a repository, so it
                   // is left out; the array can be shorter than the service's list.
                   if (!item.has_repo_id()) continue;
                   UiPolicyListItem li{item.repo_id().value(),
                                       item.has_policy() ? map_policy(item.policy()) : default_ui_policy()};
                   out.push_back(to_json(li));
                 }
                 return out;
               });
}

void validate_commit(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(input, args.record<UiCommitValidationInput>("input", "UiCommitValidationInput"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before validating policies."));
  v1::CommitValidationRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // Absent inputs are sent as empty text or false, so a commit whose is_signed was left out is
  // checked as unsigned.
  request.set_branch(input->branch.value_or(""));
  request.set_message(input->message.value_or(""));
  request.set_is_signed(input->is_signed.value_or(false));
  request.set_signer(input->signer.value_or(""));
  request.set_has_signoff(input->has_signoff.value_or(false));
  answer_unary(req.responder, *app.clients.policy, &v1::PolicyService::Stub::ValidateCommit, request,
               [](const v1::ValidationResult& r) {
                 Json o = Json::object();
                 o["allow"] = r.allow();
                 Json violations = Json::array();
                 for (const auto& v : r.violations()) {
                   UiPolicyViolation pv{v.code(), v.message(), std::nullopt};
                   // An empty hint becomes an absent optional, which the record writer turns into
                   // null, so the interface has one value to test for "no hint".
                   if (!v.hint().empty()) pv.hint = v.hint();
                   violations.push_back(to_json(pv));
                 }
                 o["violations"] = std::move(violations);
                 return o;
               });
}

void get_enforcement(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  Json o = Json::object();
  // Both keys are set before any lookup, so a blank id or one the registry cannot resolve still
  // gets a complete, successful reply with both false.
  o["commit_hook_installed"] = false;
  o["pre_push_hook_installed"] = false;
  if (!is_blank(*repo_id)) {
    if (auto path = repo_path_from_registry(*repo_id)) {
      o["commit_hook_installed"] = policy_hook_present(*path, "commit-msg");
      o["pre_push_hook_installed"] = policy_hook_present(*path, "pre-push");
    }
  }
  req.responder.ok(std::move(o));
}

// The struct's own defaults are all false and its lists empty, so this one assignment is the whole
// difference between a plain UiPolicyConfig and the default policy.
UiPolicyConfig default_ui_policy() {
  UiPolicyConfig p;
  p.allow_unsigned_merges = true;
  return p;
}

UiPolicyConfig map_policy(const v1::Policy& p) {
  UiPolicyConfig out;
  out.require_signed_commits = p.require_signed_commits();
  out.require_signed_tags = p.require_signed_tags();
  out.enforce_dco = p.enforce_dco();
  out.allow_unsigned_merges = p.allow_unsigned_merges();
  out.allowed_signers.assign(p.allowed_signers().begin(), p.allowed_signers().end());
  out.protected_branches.assign(p.protected_branches().begin(), p.protected_branches().end());
  return out;
}

}  // namespace ostrel::desktop::commands::policy
