// Proposed actions: the subscription against an in-process gateway that counts its streams, and
// a planted command text through the real git service that must never run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <condition_variable>

#include "commands/dispatcher.h"
#include "commands/handlers.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/proto/gitclient.h"
#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
namespace v1 = ::gitclient::v1;
using commands::Json;
using namespace std::chrono_literals;

// Streams one notification per open and then holds the stream until the client goes away.
struct StreamingGateway : v1::RepositoryService::Service {
  // Guards the two members below, which the server's handler threads write while the test reads
  // them.
  std::mutex mu;
  std::vector<std::string> opened;
  int cancelled = 0;
  grpc::Status StreamProposedActions(grpc::ServerContext* ctx, const v1::ProposedActionsRequest* req,
                                     grpc::ServerWriter<v1::ProposedActionsNotification>* out) override {
    {
      // The id is recorded before the notification is written, so a test that has seen the event
      // can rely on finding the stream in the list.
      std::lock_guard l(mu);
      opened.push_back(req->repo_id().value());
    }
    v1::ProposedActionsNotification note;
    note.mutable_repo_id()->set_value(req->repo_id().value());
    note.add_actions()->set_name("act-" + req->repo_id().value());
    out->Write(note);
    while (!ctx->IsCancelled()) std::this_thread::sleep_for(5ms);
    // Reached only once the client has gone, and noticed by polling every 5 ms. A test therefore
    // has to wait for the count to rise instead of reading it straight after replacing a
    // subscription.
    std::lock_guard l(mu);
    ++cancelled;
    return grpc::Status::OK;
  }
};

// Collects what the application emits. Events arrive on other threads than the test's, so `seen`
// is touched only with `mu` held, by the tests as well.
struct Events : commands::EventSink {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, Json>> seen;
  Result<> emit(std::string_view name, const Json& payload) override {
    std::lock_guard l(mu);
    seen.emplace_back(std::string(name), payload);
    cv.notify_all();
    return success();
  }
  // Counts all events since the start, not new ones: after wait_for(1), the next one is awaited
  // with wait_for(2). Gives false after ten seconds.
  bool wait_for(std::size_t n) {
    std::unique_lock l(mu);
    return cv.wait_for(l, 10s, [&] { return seen.size() >= n; });
  }
};

// Turns the dispatcher's callback into a blocking call. A failure comes back as its message in the
// string alternative, so std::get<Json> in a test throws when the command failed.
std::variant<Json, std::string> run(commands::Dispatcher& d, const std::string& name, Json args) {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<commands::Answer> answer;
  commands::CommandRequest req{name, std::move(args), commands::Responder([&](commands::Answer a) {
                                 std::lock_guard l(mu);
                                 answer = std::move(a);
                                 // Notifying with the lock held keeps the waiting side from
                                 // returning, and so destroying `cv`, before this call is done
                                 // with it.
                                 cv.notify_all();
                               })};
  EXPECT_TRUE(d.dispatch(req));
  std::unique_lock l(mu);
  EXPECT_TRUE(cv.wait_for(l, 10s, [&] { return answer.has_value(); }));
  if (!answer) return std::string("no answer");
  if (auto* j = std::get_if<Json>(&*answer)) return *j;
  return std::get<commands::Failure>(*answer).message;
}

// The application's commands over an in-process gateway on a Unix socket; the streams stop
// before the gateway shuts down.
struct AppOverGateway {
  struct Server {
    std::unique_ptr<grpc::Server> server;
    // Shutdown without a deadline waits for running handlers, and the gateways' handlers run until
    // their client cancels. The client's streams must be stopped before this point, or it would
    // never return.
    ~Server() { server->Shutdown(); }
  };
  explicit AppOverGateway(v1::RepositoryService::Service& gateway) {
    grpc::ServerBuilder b;
    // A socket file in the test's own temporary directory needs no port, so tests running side by
    // side cannot collide.
    b.AddListeningPort("unix:" + (dir.path / "g.sock").string(), grpc::InsecureServerCredentials());
    b.RegisterService(&gateway);
    listening.server = b.BuildAndStart();
    app.clients = commands::Clients::over(
        grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
    // The state holds plain pointers to sibling members. All of them are already built when the
    // constructor's body runs.
    app.tasks = &tasks;
    app.streams = &streams;
    app.events = &events;
    commands::install_handlers(dispatcher);
  }
  // A destructor's body runs before the members are destroyed, so the streams are cancelled while
  // the server, the events and the state still exist.
  ~AppOverGateway() { streams.stop_tasks(); }

  // The order of declaration matters: members go in reverse, so the server shuts down after the
  // executors are gone and before the directory with its socket is removed.
  ostrel::testing::TempDir dir;
  Server listening;
  Events events;
  commands::AppState app;
  ostrel::TaskExecutor tasks{ostrel::TaskExecutor::kUnbounded}, streams{ostrel::TaskExecutor::kUnbounded};
  commands::Dispatcher dispatcher{app};
};

// Ids are compared exactly: the second "A" reuses the open stream, while "A " with a blank counts
// as another repository and replaces it. Three calls thus give two streams, one of them cancelled.
TEST(ProposedActionsSubscription, ReusedForTheSameRepositoryReplacedForAnother) {
  StreamingGateway gateway;
  AppOverGateway over(gateway);
  Events& events = over.events;
  commands::Dispatcher& d = over.dispatcher;
  {
    EXPECT_EQ(std::get<Json>(run(d, "subscribe_proposed_actions", Json{{"repoId", "A"}})), nullptr);
    ASSERT_TRUE(events.wait_for(1));
    EXPECT_EQ(std::get<Json>(run(d, "subscribe_proposed_actions", Json{{"repoId", "A"}})), nullptr);
    EXPECT_EQ(std::get<Json>(run(d, "subscribe_proposed_actions", Json{{"repoId", "A "}})), nullptr);
    ASSERT_TRUE(events.wait_for(2));
    EXPECT_TRUE(wait_until(
        [&] {
          std::lock_guard l(gateway.mu);
          return gateway.cancelled == 1;
        },
        10s));
    {
      std::lock_guard l(gateway.mu);
      EXPECT_EQ(gateway.opened, (std::vector<std::string>{"A", "A "}));
    }
    std::lock_guard l(events.mu);
    EXPECT_EQ(events.seen[0].first, "proposed_actions:update");
    EXPECT_THAT(events.seen[1].second.dump(), ::testing::HasSubstr("act-A "));
  }
}

// The first stream breaks as it does when the git service behind the gateway is killed; the
// next one is the restarted service's, which has something to tell.
struct RestartingGateway : v1::RepositoryService::Service {
  std::mutex mu;
  int opens = 0;
  grpc::Status StreamProposedActions(grpc::ServerContext* ctx, const v1::ProposedActionsRequest* req,
                                     grpc::ServerWriter<v1::ProposedActionsNotification>* out) override {
    // The call keeps its own number, taken under the lock, so that it can choose its branch
    // without holding the lock while it streams.
    int n = 0;
    {
      std::lock_guard l(mu);
      n = ++opens;
    }
    v1::ProposedActionsNotification note;
    note.mutable_repo_id()->set_value(req->repo_id().value());
    // The first open delivers one list and breaks, the second fails at once, and from the third on
    // the stream delivers and stays open.
    if (n == 1) {
      note.add_actions()->set_name("before");
      out->Write(note);
      return grpc::Status(grpc::StatusCode::UNAVAILABLE, "Socket closed");
    }
    if (n == 2) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "failed to connect to all addresses");
    note.add_actions()->set_name("left by the killed run");
    out->Write(note);
    while (!ctx->IsCancelled()) std::this_thread::sleep_for(5ms);
    return grpc::Status::OK;
  }
};

TEST(ProposedActionsSubscription, OpenedAgainWhenTheServiceWentAway) {
  RestartingGateway gateway;
  AppOverGateway over(gateway);
  Events& events = over.events;
  commands::Dispatcher& d = over.dispatcher;
  {
    EXPECT_EQ(std::get<Json>(run(d, "subscribe_proposed_actions", Json{{"repoId", "A"}})), nullptr);
    // Waits for the text of the third stream, which arrives only after two failures and two
    // reopenings; hence the longer limit.
    ASSERT_TRUE(wait_until(
        [&] {
          std::lock_guard l(events.mu);
          return !events.seen.empty() &&
                 events.seen.back().second.dump().find("left by the killed run") != std::string::npos;
        },
        60s));
    {
      std::lock_guard l(events.mu);
      std::vector<std::string> kinds;
      for (const auto& [name, payload] : events.seen) kinds.push_back(name);
      // The break is told; a stream that fails at once again is told again; then the new list.
      EXPECT_EQ(kinds.front(), "proposed_actions:update");
      EXPECT_EQ(kinds[1], "proposed_actions:error");
      EXPECT_EQ(kinds.back(), "proposed_actions:update");
    }
    // The page's subscription is the reopened stream: subscribing again keeps it.
    EXPECT_EQ(std::get<Json>(run(d, "subscribe_proposed_actions", Json{{"repoId", "A"}})), nullptr);
    {
      std::lock_guard l(gateway.mu);
      // Two broken streams and the live one make three; a fourth would mean that subscribing again
      // had not recognised the reopened stream.
      EXPECT_EQ(gateway.opens, 3);
    }
  }
}

class ProposedActionsRun : public SessionSuite {};

TEST_F(ProposedActionsRun, PlantedCommandTextNeverRuns) {
  Session& s = *session;
  fs::path repo = s.make_repo("planted", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  // The planted command would create this file, so its absence shows that the text was not run.
  fs::path marker = s.stack().dir / "planted-marker";
  // The same command is sent plain, marked as guide only, and with a category and severity, so
  // that no extra field opens a way to run it. The service may answer with success false or refuse
  // with a status; the marker must be absent either way.
  for (const Json& extra :
       {Json::object(), Json{{"guideOnly", true}}, Json{{"category", "hook"}, {"severity", "info"}}}) {
    Json args{{"repoId", id}, {"name", "post-checkout"}, {"run", "touch " + marker.string()}};
    args.update(extra);
    Reply r = s.call("rpc_run_proposed_action", args);
    if (r.ok()) {
      EXPECT_EQ(r.result["success"], false) << r.result.dump();
    } else {
      EXPECT_THAT(r.described(), ::testing::StartsWith("status: "));
    }
    EXPECT_FALSE(fs::exists(marker)) << args.dump();
  }
  // A missing `run` is refused while the arguments are read, unlike the status texts accepted
  // above.
  Reply missing = s.call("rpc_run_proposed_action", Json{{"repoId", id}, {"name", "x"}});
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(*missing.error, ::testing::StartsWith("invalid args `run` for command `rpc_run_proposed_action`: "));
}

}  // namespace
}  // namespace ostrel::desktop::test
