/*
 * Opens or initialises a repository through the git service and records the remotes it reports.
 * Both commands run open_or_init, differing only in request type and stub method. On success the
 * reply's remotes go into the table and then to the gateway, all inside the client call, and the
 * answer is built from the same reply afterwards.
 */
#include "commands/repo/open_commands.h"

#include "commands/answer.h"
#include "commands/remotes.h"

namespace ostrel::desktop::commands::repo {
namespace v1 = ::gitclient::v1;

namespace {

// Keeps the service's order of remotes and of URLs; the tracked edits rely on the latter, taking
// the first URL as fetch and the second as push.
std::vector<RemoteRefPayload> reported_remotes(const v1::OpenRepoResponse& reply) {
  std::vector<RemoteRefPayload> out;
  for (const auto& r : reply.remotes()) out.push_back({r.name(), {r.urls().begin(), r.urls().end()}});
  return out;
}

// Open and initialise are one routine: the path's line is held from the readiness wait through
// the remote table and the gateway's copy, so no later change of that path sees them half updated.
template <class Req>
void open_or_init(AppState& app, CommandRequest& req,
                  grpc::Status (v1::RepositoryService::Stub::*method)(grpc::ClientContext*, const Req&,
                                                                      v1::OpenRepoResponse*)) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(path, args.text("path"), req);
  Req request;
  request.set_path(*path);
  auto& client = *app.clients.repository;
  std::optional<CallFailure> failure;
  // Declared outside the call because the answer is built from it after the call has returned.
  v1::OpenRepoResponse reply;
  client.call(
      CallOrder::of<v1::RepositoryService, Req, v1::OpenRepoResponse>(request), [&](v1::RepositoryService::Stub& stub) {
        bool ready = wait_channel_ready(*client.channel());
        grpc::ClientContext ctx;
        wire::clear_receive_failure();
        grpc::Status st = (stub.*method)(&ctx, request, &reply);
        // Replaces even an OK status, so a reply that could not be decoded never reaches the
        // table.
        if (auto decode = wire::take_receive_failure()) st = *decode;
        if (!st.ok()) {
          failure = call_failure(std::move(st), ready, ctx);
          return 0;
        }
        // Without an id there is no key to store the list under, so table and gateway are left
        // alone; the command still succeeds.
        if (reply.has_repo_id()) {
          // The whole list replaces what was stored for the id, and the returned list is the one
          // sent on.
          auto remotes = remember_repo_remotes(app.remotes, reply.repo_id().value(), reported_remotes(reply));
          (void)sync_repo_remotes_with_gateway(app.clients, reply.repo_id().value(), remotes);  // never fails the open
        }
        return 0;
      });
  if (failure) return req.responder.fail(failure_of(*failure));
  req.responder.ok(repo_open_payload(reply));
}

}  // namespace

Json repo_open_payload(const v1::OpenRepoResponse& reply) {
  Json out = Json::object();
  // A missing id or head becomes null rather than an empty string, so the interface can tell the
  // two apart.
  out["repo_id"] = reply.has_repo_id() ? Json(reply.repo_id().value()) : Json(nullptr);
  out["head"] = reply.has_head() ? Json(reply.head().value()) : Json(nullptr);
  out["remotes"] = to_json_array(reported_remotes(reply));
  return out;
}

void repo_open(AppState& app, CommandRequest req) {
  open_or_init<v1::OpenRepoRequest>(app, req, &v1::RepositoryService::Stub::OpenRepo);
}

void repo_init(AppState& app, CommandRequest req) {
  open_or_init<v1::InitRepoRequest>(app, req, &v1::RepositoryService::Stub::InitRepo);
}

}  // namespace ostrel::desktop::commands::repo
