#include "commands/hooks/proposed_actions.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "commands/answer.h"
#include "commands/resubscribe.h"
#include "commands/streams.h"

namespace ostrel::desktop::commands::hooks {
namespace v1 = ::gitclient::v1;

namespace {

using Open = OpenStream<v1::ProposedActionsNotification>;

// Waits between attempts to reach a git service that is being started again.
constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{5000};

// The stream broke because the git service went away; the gateway starts it again. A new stream
// reaches the new service, which tells a new subscriber what the killed one left in the
// repository. Nothing when the task is stopped or the service answers otherwise than
// "unavailable" (that error goes to the page).
// `delay` is the wait before the next attempt; it grows with every attempt.
std::optional<Open> reopen_after_restart(AppState& app, const v1::ProposedActionsRequest& request, std::stop_token stop,
                                         std::chrono::milliseconds& delay) {
  std::mutex mu;
  std::condition_variable_any wake;
  for (;; delay = std::min(delay * 2, kLongestRetry)) {
    {
      std::unique_lock lock(mu);
      if (wake.wait_for(lock, stop, delay, [] { return false; }) || stop.stop_requested()) return std::nullopt;
    }
    auto r = open_stream(*app.clients.repository, &v1::RepositoryService::Stub::StreamProposedActions, request);
    if (auto* open = std::get_if<Open>(&r)) {
      spdlog::info("proposed actions stream opened again repo_id={}", request.repo_id().value());
      return std::move(*open);
    }
    const auto& failure = std::get<CallFailure>(r);
    if (failure.status.error_code() != grpc::StatusCode::UNAVAILABLE &&
        failure.status.error_message().rfind("Service was not ready", 0) != 0) {
      (void)app.events->emit("proposed_actions:error", failure_json(failure_of(failure)));
      return std::nullopt;
    }
  }
}

// The action goes back as the page holds it; the git service matches it against its own
// proposed actions and runs only what it proposed.

}  // namespace

void subscribe(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  std::lock_guard task_lock(app.subs.proposed_actions_task_mu);
  std::lock_guard id_lock(app.subs.proposed_actions_repo_id_mu);
  auto& task = app.subs.proposed_actions_task;
  if (app.subs.proposed_actions_repo_id == *repo_id && task && !task->finished()) {
    spdlog::debug("reusing active proposed actions subscription repo_id={}", *repo_id);
    return req.responder.ok(nullptr);
  }
  if (auto old = std::exchange(task, std::nullopt); old && !old->finished()) {
    old->abort();
    spdlog::debug("aborted previous proposed actions subscription");
  }
  app.subs.proposed_actions_repo_id.reset();
  spdlog::debug("subscribe_proposed_actions called repo_id={}", *repo_id);
  v1::ProposedActionsRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  auto r = open_stream(*app.clients.repository, &v1::RepositoryService::Stub::StreamProposedActions, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  using Open = OpenStream<v1::ProposedActionsNotification>;
  auto stream = std::make_shared<Open>(std::move(std::get<Open>(r)));
  task = app.streams->spawn([&app, stream, request](std::stop_token stop) {
    std::optional<Open> open(std::move(*stream));
    auto delay = kFirstRetry;
    while (open) {
      const auto began = std::chrono::steady_clock::now();
      GrpcSource<v1::ProposedActionsNotification> source(std::move(*open), stop);
      if (!run_proposed_actions_stream(app, source)) return;
      // A stream that served a while ended with a restart: the first attempt comes soon again.
      if (std::chrono::steady_clock::now() - began > kLongestRetry) delay = kFirstRetry;
      open = reopen_after_restart(app, request, stop, delay);
    }
  });
  app.subs.proposed_actions_repo_id = *repo_id;
  remember_subscription(app, req.name, req.args);
  req.responder.ok(nullptr);
}

void run_action(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(run, args.text("run"), req);
  OSTREL_READ_ARG(description, args.optional_text("description"), req);
  OSTREL_READ_ARG(category, args.optional_text("category"), req);
  OSTREL_READ_ARG(severity, args.optional_text("severity"), req);
  OSTREL_READ_ARG(label, args.optional_text("primaryLabel"), req);
  OSTREL_READ_ARG(guide_only, args.optional_boolean("guideOnly"), req);
  v1::RunProposedActionRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  auto* a = r.mutable_action();
  a->set_name(*name);
  a->set_run(*run);
  a->set_description(description->value_or(""));
  a->set_category(category->value_or(""));
  a->set_severity(severity->value_or(""));
  a->set_primary_label(label->value_or(""));
  a->set_guide_only(guide_only->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::RunProposedAction, r,
               [](const v1::RunProposedActionResponse& reply) {
                 Json out = Json::object();
                 out["success"] = reply.success();
                 out["message"] = reply.message();
                 out["stdout"] = reply.stdout();
                 out["stderr"] = reply.stderr();
                 return out;
               });
}

}  // namespace ostrel::desktop::commands::hooks
