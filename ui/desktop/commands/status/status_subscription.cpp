/*
 * Starts the status stream for a repository and keeps it in app.subs, where the task and its
 * repository id are guarded by separate mutexes. Both locks are held, task before id, until the
 * answer is given, so two subscribe calls cannot open streams side by side.
 */
#include "commands/status/status_subscription.h"

#include "commands/answer.h"
#include "commands/resubscribe.h"
#include "commands/streams.h"

namespace ostrel::desktop::commands::status {
namespace v1 = ::gitclient::v1;

void subscribe_status(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  std::lock_guard task_lock(app.subs.status_task_mu);
  std::lock_guard id_lock(app.subs.status_repo_id_mu);
  if (app.subs.status_repo_id == *repo_id && app.subs.status_task && !app.subs.status_task->finished())
    return req.responder.ok(nullptr);
  if (auto old = std::exchange(app.subs.status_task, std::nullopt); old && !old->finished()) old->abort();
  // Cleared before the new stream is opened: if opening fails, no id is left behind that claims a
  // subscription.
  app.subs.status_repo_id.reset();
  v1::StatusRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  auto r = open_stream(*app.clients.repository, &v1::RepositoryService::Stub::GetStatus, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // Captures of a non-mutable lambda are const; through the shared_ptr the task can still move the
  // stream out.
  auto stream = std::make_shared<OpenStream<v1::StatusUpdate>>(std::move(std::get<OpenStream<v1::StatusUpdate>>(r)));
  app.subs.status_task = app.streams->spawn([&app, stream](std::stop_token stop) {
    GrpcSource<v1::StatusUpdate> source(std::move(*stream), stop);
    run_status_stream(app, source);
  });
  app.subs.status_repo_id = *repo_id;
  remember_subscription(app, req.name, req.args);
  req.responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands::status
