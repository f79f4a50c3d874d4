/*
 * Turns the page's hook commands into calls on the git service's hook client and shapes the
 * replies as JSON. A handler reads its arguments, deals with a blank repository id, fills one
 * request message and hands the responder on together with it: to answer_unary, or to
 * answer_progress for the pre-commit tool. The list and the two commands that answer with a single
 * hook share one entry mapping, so a hook looks the same in all three answers. Nothing is kept
 * here between calls.
 */
#include "commands/hooks/hook_commands.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::hooks {
namespace v1 = ::gitclient::v1;

namespace {

// Shared by running, switching and installing; diffing and the pre-commit tool refuse a blank
// repository id in words of their own.
constexpr const char* kManageHooks = "A repository must be open before managing hooks.";

// A protobuf string that was never set reads as "", so empty text is taken as absent. Only
// emptiness counts: " " stays a value.
std::optional<std::string> empty_to_null(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Serves both as the list's element mapping and as the reply mapper of set_enabled and
// install_sample.
Json entry_json(const v1::HookEntry& e) { return to_json(map_hook_entry(e)); }

}  // namespace

void list_hooks(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // No open repository is not an error here, unlike in the other handlers: the page gets an empty
  // list and the service is not called. The keys must stay in step with those of map_hooks_list,
  // so that the page can read both answers alike.
  if (is_blank(*repo_id)) {
    Json empty = Json::object();
    empty["hooks"] = Json::array();
    empty["has_pre_commit_config"] = false;
    empty["pre_commit_path"] = nullptr;
    empty["samples"] = Json::array();
    return req.responder.ok(std::move(empty));
  }
  v1::ListHooksRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::ListHooks, request, map_hooks_list);
}

void run_hook(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(kind, args.i32("kind"), req);
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure(kManageHooks));
  v1::RunHookRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // The number is the one HookEntryPayload::kind gave the page, so both casts rely on the same
  // enum numbering.
  request.set_kind(static_cast<v1::HookKind>(*kind));
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::RunHook, request,
               [](const v1::RunHookResponse& r) {
                 // A hook that failed or ran out of time is passed on as data: a false success
                 // does not fail the command, so the page has to look at success, exit_code and
                 // timed_out itself.
                 Json o = Json::object();
                 o["success"] = r.success();
                 o["exit_code"] = r.exit_code();
                 o["stdout"] = r.stdout();
                 o["stderr"] = r.stderr();
                 o["duration_ms"] = r.duration_ms();
                 o["timed_out"] = r.timed_out();
                 o["message"] = r.message();
                 return o;
               });
}

void diff_hook(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(hook_name, args.text("hookName"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("Open a repository before diffing hooks."));
  // Checked after the repository, so when both are blank the page is told to open a repository
  // first.
  if (is_blank(*hook_name)) return req.responder.fail(invalid_argument_failure("Select a hook before diffing it."));
  v1::HookDiffRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_hook_name(*hook_name);
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::DiffHook, request,
               [](const v1::HookDiffResponse& r) {
                 Json o = Json::object();
                 o["path"] = r.path();
                 o["sample_path"] = r.sample_path();
                 o["hook_exists"] = r.hook_exists();
                 o["sample_exists"] = r.sample_exists();
                 o["diff"] = r.diff();
                 // An empty preview goes out as null, while an empty diff or path stays "".
                 o["hook_preview"] = r.hook_preview().empty() ? Json(nullptr) : Json(r.hook_preview());
                 o["sample_preview"] = r.sample_preview().empty() ? Json(nullptr) : Json(r.sample_preview());
                 return o;
               });
}

void set_enabled(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(kind, args.i32("kind"), req);
  OSTREL_READ_ARG(enabled, args.boolean("enabled"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("forceRefresh"), req);
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure(kManageHooks));
  v1::SetHookEnabledRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_kind(static_cast<v1::HookKind>(*kind));
  request.set_enabled(*enabled);
  // The outer value is the argument read, the inner optional says whether the page sent it; left
  // out, it means no forced refresh.
  request.set_force_refresh(force->value_or(false));
  // The reply is a single hook in the list's own shape, so the page can replace its row with it.
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::SetHookEnabled, request, entry_json);
}

void install_sample(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(sample_id, args.text("sampleId"), req);
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure(kManageHooks));
  v1::InstallHookSampleRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_sample_id(*sample_id);
  answer_unary(req.responder, *app.clients.hook, &v1::HookService::Stub::InstallSample, request, entry_json);
}

void manage_pre_commit(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(action, args.i32("action"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before managing pre-commit."));
  v1::PreCommitRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_action(static_cast<v1::PreCommitAction>(*action));
  // No mapper is passed here, so the shape of this answer is not decided in this function.
  answer_progress(req.responder, *app.clients.hook, &v1::HookService::Stub::ManagePreCommit, request);
}

// Copies the message field by field. Only sha256 and preview turn from empty to null; a zero
// updated_at_unix or an empty description goes through as it is.
HookEntryPayload map_hook_entry(const v1::HookEntry& e) {
  HookEntryPayload p;
  p.kind = static_cast<std::int32_t>(e.kind());
  p.name = e.name();
  p.path = e.path();
  p.enabled = e.enabled();
  p.description = e.description();
  p.sample_available = e.sample_available();
  p.managed_by_pre_commit = e.managed_by_pre_commit();
  p.sha256 = empty_to_null(e.sha256());
  p.updated_at_unix = e.updated_at_unix();
  p.preview = empty_to_null(e.preview());
  return p;
}

Json map_hooks_list(const v1::ListHooksResponse& r) {
  Json o = Json::object();
  // Started as an array because a default Json is null: a repository without hooks must answer []
  // and not null. The samples below need the same.
  Json hooks = Json::array();
  for (const auto& e : r.hooks()) hooks.push_back(entry_json(e));
  o["hooks"] = std::move(hooks);
  o["has_pre_commit_config"] = r.has_pre_commit_config();
  o["pre_commit_path"] = is_blank(r.pre_commit_path()) ? Json(nullptr) : Json(r.pre_commit_path());
  Json samples = Json::array();
  // The payload is filled by position and its members are all strings, so a swapped pair would
  // still compile and send the wrong text under a key.
  for (const auto& s : r.samples())
    samples.push_back(to_json(HookSamplePayload{s.id(), s.name(), s.description(), s.file_name(), s.content()}));
  o["samples"] = std::move(samples);
  return o;
}

}  // namespace ostrel::desktop::commands::hooks
