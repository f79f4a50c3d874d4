/*
 * Turns the interface's conflict commands into calls to the repository service and shapes the
 * replies as JSON. Handlers that need more than the repository read their own arguments and use
 * answer_unary; the state and abort commands go through answer_repo_unary. Enum numbers become
 * words on the way out through the label functions, and the side's word becomes a number on the
 * way in. The state of the stopped operation stays with the service, so nothing is remembered here
 * from one command to the next.
 */
#include "commands/conflicts/conflicts.h"

#include "commands/answer.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::conflicts {
namespace v1 = ::gitclient::v1;

namespace {

// Answered by resolve_file when the side is not one of the three words.
constexpr const char* kSideError = "Resolution side must be 'ours', 'theirs', or 'manual'.";

Json preflight_payload(const v1::GetConflictPreflightResponse& r) {
  Json out = Json::object();
  out["current_ref"] = r.current_ref();
  out["target_ref"] = r.target_ref();
  out["current_oid"] = r.current_oid();
  out["target_oid"] = r.target_oid();
  // An empty merge base goes out as null, so the interface can tell that there is none without
  // comparing texts.
  out["merge_base_oid"] = r.merge_base_oid().empty() ? Json(nullptr) : Json(r.merge_base_oid());
  out["status"] = conflict_preflight_status_label(r.status());
  out["conflicting_paths"] = Json(std::vector<std::string>(r.conflicting_paths().begin(), r.conflicting_paths().end()));
  return out;
}

Json conflict_state_payload(const v1::GetConflictStateResponse& r) {
  Json out = Json::object();
  out["active"] = r.active();
  out["operation"] = conflict_operation_label(r.operation());
  out["current_ref"] = r.current_ref();
  out["incoming_ref"] = r.incoming_ref();
  std::vector<ConflictFilePayload> files;
  for (const auto& f : r.conflicts()) {
    // Filled by position: path, base, ours, theirs. Each side is passed as a pointer, null when
    // the message lacks it, and its texts are copied, so the payload does not depend on the reply.
    files.push_back(ConflictFilePayload{f.path(), conflict_revision_payload(f.has_base() ? &f.base() : nullptr),
                                        conflict_revision_payload(f.has_ours() ? &f.ours() : nullptr),
                                        conflict_revision_payload(f.has_theirs() ? &f.theirs() : nullptr)});
  }
  out["conflicts"] = to_json_array(files);
  return out;
}

}  // namespace

void preflight(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(current, args.optional_text("currentRef"), req);
  OSTREL_READ_ARG(target, args.text("targetRef"), req);
  v1::GetConflictPreflightRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // HEAD stands in only when the argument is left out; an empty text that was given is sent as it
  // is.
  r.set_current_ref(current->value_or("HEAD"));
  r.set_target_ref(*target);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetConflictPreflight, r,
               preflight_payload);
}

void conflict_state(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetConflictState,
                    conflict_state_payload);
}

void resolve_file(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  OSTREL_READ_ARG(side, args.text("side"), req);
  OSTREL_READ_ARG(merged, args.optional_text("mergedContent"), req);
  // The side is settled before the request is built, so a wrong word is answered here and the
  // service is not called.
  auto number = resolution_side_from_text(*side);
  if (!number) return req.responder.fail(invalid_argument_failure(kSideError));
  v1::ResolveConflictFileRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_path(*path);
  // The cast stays within the enum, since the number came from one of its own constants.
  r.set_side(static_cast<v1::ConflictResolutionSide>(*number));
  // Sent whatever the side is; without merged content the field is empty.
  r.set_merged_content(merged->value_or(""));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::ResolveConflictFile, r,
               [](const v1::ResolveConflictFileResponse&) { return Json(nullptr); });
}

void continue_operation(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(message, args.optional_text("message"), req);
  v1::ContinueConflictOperationRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // A message left out reaches the service as an empty text.
  r.set_message(message->value_or(""));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::ContinueConflictOperation, r,
               message_object);
}

void abort_operation(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::AbortConflictOperation, message_object);
}

// Works on the number rather than the enum type, so a status this build does not know still gets a
// label.
std::string conflict_preflight_status_label(std::int32_t status) {
  switch (status) {
    case 1: return "already-up-to-date";
    case 2: return "fast-forward";
    case 3: return "clean-merge";
    case 4: return "conflicts";
    case 5: return "unrelated-histories";
    default: return "unknown";
  }
}

std::string conflict_operation_label(std::int32_t operation) {
  switch (operation) {
    case 1: return "merge";
    case 2: return "cherry-pick";
    case 3: return "revert";
    case 4: return "rebase";
    default: return "none";
  }
}

ConflictRevisionPayload conflict_revision_payload(const v1::ConflictRevision* revision) {
  // Returns a value-initialised record, so the interface finds the same keys for a side that is
  // not there.
  if (!revision) return {};
  return ConflictRevisionPayload{revision->author(), revision->hash(), revision->message(), revision->timestamp(),
                                 revision->content()};
}

std::optional<std::int32_t> resolution_side_from_text(std::string_view side) {
  // Only the ends are trimmed and case counts: " ours " is accepted, "Ours" is not. The view
  // points into the argument and is not kept after the return.
  std::string_view t = trim_unicode_white_space(side);
  if (t == "ours") return v1::CONFLICT_RESOLUTION_SIDE_OURS;
  if (t == "theirs") return v1::CONFLICT_RESOLUTION_SIDE_THEIRS;
  if (t == "manual") return v1::CONFLICT_RESOLUTION_SIDE_MANUAL;
  return std::nullopt;
}

}  // namespace ostrel::desktop::commands::conflicts
