// HookService: request checks, then the hooks area; failures of the work itself answer INTERNAL
// "<CODE>: <subject> -> <error>".
#include "service/hook_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "hooks/audit.h"
#include "hooks/changes.h"
#include "hooks/inventory.h"
#include "hooks/runs.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "context/request_checks.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// The finished status goes through bounded_status, with code and subject ahead of the error text.
// A failed diff of pre-push reads "HOOK.DIFF_FAILED: pre-push -> " and then the error.
grpc::Status internal(std::string_view code, std::string_view subject, std::string_view error) {
  return bounded_status(grpc::Status(grpc::StatusCode::INTERNAL,
                                     std::string(code) + ": " + std::string(subject) + " -> " + std::string(error)));
}

grpc::Status invalid(const char* text) { return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, text); }

// The known hook a request's kind names: "invalid kind" for a number that is no HookKind,
// "unsupported hook kind" for 0 and 99.
grpc::Status known_hook_of(int kind, const hooks::KnownHook** out) {
  // `out` is written only past this check, and is null for an unsupported kind, so callers may
  // dereference it only after an OK status.
  if (!HookKind_IsValid(kind)) return invalid("invalid kind");
  *out = hooks::known_hook(kind);
  if (!*out) return invalid("unsupported hook kind");
  return grpc::Status::OK;
}

// A path is raw bytes on Linux, while a protobuf string must be UTF-8. The conversion can lose
// bytes, so the result is for showing, not for opening the file again.
std::string path_text(const std::filesystem::path& p) { return lossy_utf8(p.native()); }

}  // namespace

// Answers the repository's hooks together with the built-in samples, which come from a fixed table
// and are the same for every repository.
grpc::Status HookServiceImpl::ListHooks(Ctx*, const ListHooksRequest* req, ListHooksResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto inv = hooks::collect_hook_entries(ctx_, ref.path);
  if (!inv) return internal("HOOK.LIST_FAILED", path_text(ref.path), inv.error().message);
  for (auto& e : inv->hooks) *resp->add_hooks() = std::move(e);
  // The flag and the path come from the same optional, so the path is set only when the flag is
  // true.
  resp->set_has_pre_commit_config(inv->pre_commit_config.has_value());
  if (inv->pre_commit_config) resp->set_pre_commit_path(path_text(*inv->pre_commit_config));
  for (const auto& row : hooks::HOOK_SAMPLES) {
    auto* s = resp->add_samples();
    s->set_id(row.id);
    s->set_name(row.name);
    s->set_description(row.description);
    s->set_file_name(row.file_name);
    s->set_content(row.content);
  }
  return grpc::Status::OK;
}

// The entry answered is read back from a new inventory after the change, not built from the
// request, so it shows what the repository now holds.
grpc::Status HookServiceImpl::SetHookEnabled(Ctx*, const SetHookEnabledRequest* req, HookEntry* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  const hooks::KnownHook* row = nullptr;
  if (auto st = known_hook_of(req->kind(), &row); !st.ok()) return st;
  if (auto r = hooks::apply_hook_state(ctx_, ref.path, *row, req->enabled(), req->force_refresh()); !r)
    return internal("HOOK.UPDATE_FAILED", row->name, r.error().message);
  // Recorded before the inventory is read, so a change that was made is passed to the audit even
  // if the listing then fails. A failed change returns earlier and is not recorded.
  hooks::record(ctx_.run_dir, ref.id, "hook.toggle",
                {{"enabled", req->enabled()}, {"force_refresh", req->force_refresh()}, {"hook", row->name}});
  auto inv = hooks::collect_hook_entries(ctx_, ref.path);
  if (!inv) return internal("HOOK.LIST_FAILED", path_text(ref.path), inv.error().message);
  for (const auto& e : inv->hooks) {
    if (e.kind() == row->kind) {
      *resp = e;
      return grpc::Status::OK;
    }
  }
  // Reached when the update succeeded but the inventory has no entry of that kind; the change is
  // not rolled back here.
  return grpc::Status(grpc::StatusCode::INTERNAL, "hook not found after update");
}

// Only a run that yields no result is an error. A result with success false, a nonzero exit code
// or a timeout still answers OK and carries those values in the response.
grpc::Status HookServiceImpl::RunHook(Ctx*, const RunHookRequest* req, RunHookResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  const hooks::KnownHook* row = nullptr;
  if (auto st = known_hook_of(req->kind(), &row); !st.ok()) return st;
  auto ran = hooks::run_named_hook(ctx_, ref.path, row->name);
  if (!ran) {
    hooks::record(ctx_.run_dir, ref.id, "hook.run.failed", {{"error", ran.error().message}, {"hook", row->name}});
    return internal("HOOK.RUN_FAILED", row->name, ran.error().message);
  }
  // Must come before the response is filled, because that moves `ran` away.
  hooks::record(ctx_.run_dir, ref.id, "hook.run",
                {{"duration_ms", ran->duration_ms()},
                 {"exit_code", ran->exit_code()},
                 {"hook", row->name},
                 {"success", ran->success()},
                 {"timed_out", ran->timed_out()}});
  *resp = std::move(*ran);
  return grpc::Status::OK;
}

// The action is finished before the reply is built, so the one progress message is already the
// last: done, sequence 1, 100 percent.
grpc::Status HookServiceImpl::ManagePreCommit(Ctx*, const PreCommitRequest* req, OperationProgress* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // The protocol's action number, the phase answered, and the number the audit record carries.
  struct Row {
    int action;
    const char* phase;
    int audit_action;
  };
  // The audit numbers differ from the protocol's: action 1 answers "pre-commit:install" and is
  // recorded as 0, action 2 as 1, and action 0 as 2. Readers of the audit must not compare them
  // with request values.
  static constexpr Row kRows[] = {
      {0, "pre-commit:unknown", 2}, {1, "pre-commit:install", 0}, {2, "pre-commit:update", 1}};
  const Row* row = nullptr;
  // A number without a row, such as 3, leaves `row` null and is refused before anything runs.
  for (const auto& r : kRows)
    if (r.action == static_cast<int>(req->action())) row = &r;
  if (!row) return invalid("invalid action");
  if (auto r = hooks::run_pre_commit_action(ref.path, row->action); !r)
    return internal("HOOK.PRECOMMIT.ACTION_FAILED", path_text(ref.path), r.error().message);
  hooks::record(ctx_.run_dir, ref.id, "hook.pre_commit_action", {{"action", row->audit_action}});
  resp->set_done(true);
  resp->set_seq(1);
  resp->set_phase(row->phase);
  resp->set_percent(100);
  return grpc::Status::OK;
}

// Unlike the other methods, a failure here is turned into a status by git_status instead of the
// INTERNAL text, and this method records no audit event itself.
grpc::Status HookServiceImpl::InstallSample(Ctx*, const InstallHookSampleRequest* req, HookEntry* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto entry = hooks::install_marketplace_sample(ctx_, ref.path, req->sample_id());
  if (!entry) return bounded_status(git_status(entry.error()));
  *resp = std::move(*entry);
  return grpc::Status::OK;
}

// Works from the id alone and does not resolve the repository, so resolve_repo cannot refuse the
// request.
grpc::Status HookServiceImpl::ListHookAudit(Ctx*, const HookAuditRequest* req, HookAuditResponse* resp) {
  if (!req->has_repo_id()) return invalid("repo_id is required");
  // A limit of 0, which is also what an unset field reads as, becomes 1; 500 becomes 200.
  std::size_t count = std::clamp<std::uint32_t>(req->limit(), 1, 200);
  for (const auto& rec : hooks::read(ctx_.run_dir, req->repo_id().value(), count)) {
    auto* e = resp->add_entries();
    e->set_timestamp_unix(rec.timestamp_unix);
    e->set_event(rec.event);
    // The details are written as compact JSON. With the replace handler invalid UTF-8 becomes a
    // replacement character; the default handler would throw.
    e->set_details_json(rec.details.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return grpc::Status::OK;
}

grpc::Status HookServiceImpl::DiffHook(Ctx*, const HookDiffRequest* req, HookDiffResponse* resp) {
  if (!req->has_repo_id()) return invalid("repo_id is required");
  std::string name(trim_unicode_white_space(req->hook_name()));
  // The name must be a single file name: separators, a NUL byte (which a protobuf string can
  // carry) and ".." are refused. The test is for ".." anywhere, so "a..b" is refused too.
  if (name.empty() || name.find('\0') != std::string::npos || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
    return invalid("hook_name is invalid");
  // Resolved after the name check, so a bad name is reported even when the repository could not be
  // resolved.
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto diff = hooks::build_hook_diff(ctx_, ref.path, name);
  if (!diff) return internal("HOOK.DIFF_FAILED", name, diff.error().message);
  *resp = std::move(*diff);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
