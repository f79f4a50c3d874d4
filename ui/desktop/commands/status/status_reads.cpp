/*
 * Answers one-time reads of a repository's state: the whole status, its summary, its epoch and its
 * history fingerprint. The last three are single unary calls with a small mapping of the reply.
 * get_status does more: it gathers the change list window by window, starts over when the status
 * moves underneath, and stores the grouped result in the shared status cache before it answers.
 */
#include "commands/status/status_reads.h"

#include "commands/answer.h"
#include "commands/streams.h"

namespace ostrel::desktop::commands::status {
namespace v1 = ::gitclient::v1;

namespace {

Result<v1::StatusRequest> status_request(const CommandRequest& req) {
  Args args(req.args, req.name);
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  v1::StatusRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  return request;
}

// The flag is needed because an unset message field still reads as a default id, which would come
// out as empty text instead of null.
Json nullable_repo_id(bool has, const v1::RepoId& id) { return has ? Json(id.value()) : Json(nullptr); }

}  // namespace

void get_status(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, status_request(req), req);
  // The id from the request, not the one in the reply, keys both the call order and the cache
  // entry, so it works even when the reply carries none.
  const std::string repo_id = request->repo_id().value();
  auto& client = *app.clients.repository;
  std::optional<CallFailure> failure;
  Json payload;
  // The repository's snapshot line is held until the cache holds this snapshot, so two snapshots
  // write it in reply order; nothing else waits for it.
  client.call(CallOrder{false, "status snapshot\n" + repo_id}, [&](v1::RepositoryService::Stub& stub) {
    bool ready = wait_channel_ready(*client.channel());
    // A status of many changes comes in windows; they fit together only when each was taken from
    // the same status, so a change in between starts the gathering again.
    constexpr int kGatherAttempts = 8;
    v1::StatusUpdate reply;
    std::vector<StatusChangePayload> changes;
    for (int attempt = 0;; ++attempt) {
      // Each attempt begins with an empty list and a fresh copy of the request at its first
      // offset, so nothing from an abandoned status is mixed into the next.
      changes.clear();
      v1::StatusRequest window = *request;
      bool whole = true;
      for (;;) {
        grpc::ClientContext ctx;
        v1::StatusUpdate part;
        // Cleared before the call so that the failure taken after it belongs to this window. A
        // decode failure then replaces the call's status, even an OK one.
        wire::clear_receive_failure();
        grpc::Status st = stub.GetStatusSnapshot(&ctx, window, &part);
        if (auto decode = wire::take_receive_failure()) st = *decode;
        if (!st.ok()) {
          // A failed call ends the gathering without another attempt. The returned 0 carries no
          // meaning; the outcome travels through `failure`, which is read after the call.
          failure = call_failure(std::move(st), ready, ctx);
          return 0;
        }
        // The first window becomes the reference: its fingerprint and total are what later windows
        // are compared with, and its other fields fill the answer.
        if (changes.empty() && window.changes_offset() == 0) {
          reply = part;
          changes.reserve(part.changes_total());
        } else if (part.changes_fingerprint() != reply.changes_fingerprint() ||
                   part.changes_total() != reply.changes_total() || part.changes_size() == 0) {
          // Reached once some changes are held: a different fingerprint or total, or an empty
          // window, which would leave the offset where it was, sends the gathering back to the
          // start.
          whole = false;
          break;
        }
        for (const auto& c : part.changes()) changes.push_back(map_status_change_payload(c));
        // With 250 changes arriving 100 at a time, the offsets asked for are 0, 100 and 200, and
        // the loop ends when 250 are held. A status without changes ends after one window, since 0
        // >= 0.
        if (changes.size() >= part.changes_total()) break;
        window.set_changes_offset(static_cast<std::uint32_t>(changes.size()));
      }
      if (whole) break;
      // Attempts count from 0, so number 7 is the eighth and last. Giving up here leaves the cache
      // entry as it was.
      if (attempt + 1 == kGatherAttempts) {
        failure =
            CallFailure{grpc::Status(grpc::StatusCode::UNAVAILABLE, "status kept changing while it was read"), {}};
        return 0;
      }
    }
    payload = Json::object();
    payload["repoId"] = nullable_repo_id(reply.has_repo_id(), reply.repo_id());
    payload["seq"] = reply.seq();
    Json list = Json::array();
    for (const auto& c : changes) list.push_back(to_json(c));
    payload["changes"] = std::move(list);
    payload["headRef"] = reply.head_ref();
    payload["replace"] = true;
    // Grouping is done before the lock is taken, so the cache, which all repositories share, is
    // held only while the entry is replaced.
    ChangeSet grouped = group_status_changes_by_path(changes);
    std::lock_guard lock(app.status_cache.mu);
    app.status_cache.entries.insert_or_assign(repo_id, std::move(grouped));
    return 0;
  });
  // Answering waits until the call has returned, so the responder does not run under the cache
  // lock.
  if (failure) return req.responder.fail(failure_of(*failure));
  req.responder.ok(std::move(payload));
}

Json status_summary_reply_body(const v1::StatusSummary& reply) {
  Json out = Json::object();
  out["repoId"] = nullable_repo_id(reply.has_repo_id(), reply.repo_id());
  out["headRef"] = reply.head_ref();
  out["changeCount"] = reply.change_count();
  out["dirty"] = reply.dirty();
  return out;
}

void repo_get_status_summary(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(request, status_request(req), req);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetStatusSummary, *request,
               status_summary_reply_body);
}

void get_repo_epoch(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetRepoEpoch,
                    [](const v1::GetRepoEpochResponse& r) { return Json(r.timestamp()); });
}

void get_history_fingerprint(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetHistoryFingerprint,
                    [](const v1::GetHistoryFingerprintResponse& r) { return Json(r.fingerprint()); });
}

}  // namespace ostrel::desktop::commands::status
