/*
 * Builds the answers for the radar over many repositories and for one repository's ahead and
 * behind counts. repo_get_radar turns the id list into a request and moves the reply into
 * map_repo_radar_payload. There the entries pass through RepoRadarEntryPayload, whose field list
 * names their JSON keys, while the totals around them are written key by key.
 */
#include "commands/status/radar.h"

#include "commands/answer.h"
#include "commands/record.h"
#include "commands/status/records.h"

namespace ostrel::desktop::commands::status {
namespace v1 = ::gitclient::v1;

// Takes the reply by value because it is used up on the way: strings are moved out of each entry
// and must not be read from it again. The totals read at the end are not touched by this.
Json map_repo_radar_payload(v1::RepoRadarResponse reply) {
  std::vector<RepoRadarEntryPayload> entries;
  for (auto& e : *reply.mutable_entries()) {
    RepoRadarEntryPayload p;
    // The test comes first because mutable_repo_id would create a missing message, and the record
    // would then carry an empty id instead of none.
    if (e.has_repo_id()) p.repo_id = std::move(*e.mutable_repo_id()->mutable_value());
    p.head_ref = std::move(*e.mutable_head_ref());
    p.change_count = e.change_count();
    p.dirty = e.dirty();
    p.ahead = e.ahead();
    p.behind = e.behind();
    p.upstream = std::move(*e.mutable_upstream());
    p.has_upstream = e.has_upstream();
    p.error = std::move(*e.mutable_error());
    p.elapsed_ms = e.elapsed_ms();
    p.conflict_active = e.conflict_active();
    p.conflict_count = e.conflict_count();
    p.conflict_operation = std::move(*e.mutable_conflict_operation());
    p.checkpoint_available = e.checkpoint_available();
    p.checkpoint_can_undo = e.checkpoint_can_undo();
    p.checkpoint_can_redo = e.checkpoint_can_redo();
    p.checkpoint_operation = std::move(*e.mutable_checkpoint_operation());
    p.checkpoint_reset_mode = std::move(*e.mutable_checkpoint_reset_mode());
    p.submodule_dirty_count = e.submodule_dirty_count();
    p.potential_conflict_active = e.potential_conflict_active();
    p.potential_conflict_count = e.potential_conflict_count();
    p.potential_conflict_target = std::move(*e.mutable_potential_conflict_target());
    // These paths are copied, not moved, since this accessor gives read-only access.
    p.potential_conflict_paths.assign(e.potential_conflict_paths().begin(), e.potential_conflict_paths().end());
    entries.push_back(std::move(p));
  }
  Json out = Json::object();
  out["entries"] = to_json_array(entries);
  out["elapsed_ms"] = reply.elapsed_ms();
  out["scanned_count"] = reply.scanned_count();
  out["failed_count"] = reply.failed_count();
  return out;
}

Json ahead_behind_reply_body(const v1::AheadBehindResponse& reply) {
  Json out = Json::object();
  out["ahead"] = reply.ahead();
  out["behind"] = reply.behind();
  out["upstream"] = reply.upstream();
  return out;
}

void repo_get_radar(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(ids, args.text_list("repoIds"), req);
  OSTREL_READ_ARG(max, args.optional_u32("maxConcurrency"), req);
  v1::RepoRadarRequest request;
  // Ids go out in the caller's order with repeats kept, so a repository named twice is sent twice.
  for (const auto& id : *ids) request.add_repo_ids()->set_value(id);
  // An absent limit is sent as 0, the same as a caller's own 0; no other default is chosen here.
  request.set_max_concurrency(max->value_or(0));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetRepoRadar, request,
               [](v1::RepoRadarResponse r) { return map_repo_radar_payload(std::move(r)); });
}

void get_ahead_behind(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetAheadBehind,
                    ahead_behind_reply_body);
}

}  // namespace ostrel::desktop::commands::status
