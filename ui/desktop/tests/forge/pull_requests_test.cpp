// Pull-request and CI records mapped for the interface, and the commands' refusals through the
// harness and the real gateway.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "commands/clients.h"
#include "commands/dispatcher.h"
#include "commands/forge/ci_checks.h"
#include "commands/forge/pull_requests.h"
#include "commands/progress_answer.h"
#include "commands/forge/table.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/proto/gitclient.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

using commands::Json;
namespace v1 = ::gitclient::v1;
using ::testing::StartsWith;

v1::PullRequestSummary summary(const std::string& id) {
  v1::PullRequestSummary s;
  s.mutable_id()->set_value(id);
  s.mutable_id()->set_forge_hint(v1::Forge(3));
  s.mutable_id()->set_remote("upstream");
  s.set_title("Fix");
  s.set_author("ann");
  s.set_state(v1::PullRequestState(2));
  s.set_draft(true);
  s.add_labels("bug");
  s.add_labels("ui");
  s.set_comment_count(4);
  s.set_commit_count(2);
  s.set_updated_unix(0);
  s.mutable_repo_id()->set_value("not carried");
  return s;
}

TEST(PullRequestMapping, SummaryKeepsTheIdsFieldsInOrderAndDropsRecordsWithoutId) {
  auto p = commands::forge::summarize_pr(summary("42"));
  ASSERT_TRUE(p);
  EXPECT_EQ(commands::to_json(*p).dump(),
            R"({"id":"42","forge_hint":3,"remote":"upstream","title":"Fix","author":"ann","state":2,"draft":true,)"
            R"("labels":["bug","ui"],"comment_count":4,"commit_count":2,"updated_unix":0})");
  v1::PullRequestSummary no_id = summary("x");
  no_id.clear_id();
  EXPECT_FALSE(commands::forge::summarize_pr(no_id));
}

TEST(PullRequestMapping, DetailThreadsAnchorsAndMissingSummary) {
  v1::PullRequestDetail d;
  *d.mutable_summary() = summary("7");
  d.set_body("b");
  d.add_reviewers("bob");
  auto* f = d.add_files();
  f->set_path("a.c");
  f->set_additions(3);
  f->set_deletions(1);
  auto* anchored = d.add_threads();
  anchored->set_id("t1");
  anchored->mutable_anchor()->set_path("");
  anchored->mutable_anchor()->set_line(0);
  auto* c = anchored->add_comments();
  c->set_id("c1");
  c->set_author("eve");
  c->set_body("hm");
  c->set_created_unix(5);
  auto* loose = d.add_threads();
  loose->set_id("t2");
  loose->set_resolved(true);
  auto out = commands::forge::detail_payload(d);
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["head_sha"], "");  // a text, never null
  EXPECT_EQ((*out)["files"].dump(), R"([{"path":"a.c","additions":3,"deletions":1,"binary":false}])");
  EXPECT_EQ((*out)["threads"].dump(),
            R"([{"id":"t1","resolved":false,"path":"","line":0,"side":0,"comments":[{"id":"c1","author":"eve",)"
            R"("body":"hm","pending":false,"created_unix":5}]},)"
            R"({"id":"t2","resolved":true,"path":null,"line":null,"side":null,"comments":[]}])");
  std::vector<std::string> keys;
  for (auto it = out->begin(); it != out->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"summary", "body", "head_sha", "base_sha", "reviewers", "files", "threads"}));

  d.mutable_summary()->clear_id();
  EXPECT_FALSE(commands::forge::detail_payload(d));
  d.clear_summary();
  EXPECT_FALSE(commands::forge::detail_payload(d));
}

TEST(CiMapping, EmptyFieldsBecomeNullAndAPresentEmptyUrlStaysText) {
  v1::CiCheck bare;
  bare.set_id("1");
  bare.set_name("build");
  bare.set_state(9);
  EXPECT_EQ(commands::to_json(commands::forge::map_ci_check(bare)).dump(),
            R"({"id":"1","name":"build","provider":null,"summary":null,"state":9,"target_url":null,)"
            R"("started_unix":null,"completed_unix":null})");
  v1::CiCheck full = bare;
  full.set_provider("actions");
  full.set_summary("ok");
  full.mutable_target_url();
  full.set_started_unix(10);
  full.set_completed_unix(20);
  EXPECT_EQ(commands::to_json(commands::forge::map_ci_check(full)).dump(),
            R"({"id":"1","name":"build","provider":"actions","summary":"ok","state":9,"target_url":"",)"
            R"("started_unix":10,"completed_unix":20})");
}

TEST(ForgeProgress, AnErrorInTheProgressIsAFailure) {
  v1::OperationProgress p;
  p.set_done(true);
  EXPECT_FALSE(commands::progress_failure(p));
  p.mutable_error()->set_code("FORGE");
  EXPECT_EQ(commands::progress_failure(p), std::optional(commands::Failure{"Unknown", "FORGE", ""}));
  p.mutable_error()->set_reason("merge blocked by policy");
  EXPECT_EQ(commands::progress_failure(p), std::optional(commands::Failure{"Unknown", "merge blocked by policy", ""}));
  // A code that names one of the core's reasons reaches the page as that reason.
  p.mutable_error()->set_code("POLICY_BLOCKED");
  EXPECT_EQ(commands::progress_failure(p),
            std::optional(commands::Failure{"Unknown", "merge blocked by policy", "POLICY_BLOCKED"}));
}

class ForgeCommands : public SessionSuite {};

TEST_F(ForgeCommands, ArgumentsAreRefusedBeforeAnythingIsSent) {
  Session& s = *session;
  struct Case {
    const char* cmd;
    Json args;
    std::string expected;
  };
  const Json pr = {{"repoId", "r"}, {"prId", "1"}};
  auto with = [&](Json extra) {
    Json j = pr;
    j.update(extra);
    return j;
  };
  const Case cases[] = {
      {"rpc_pr_merge", pr,
       "invalid args `method` for command `rpc_pr_merge`: command rpc_pr_merge missing required key method"},
      {"rpc_pr_merge", with({{"method", 7}}),
       "invalid args `method` for command `rpc_pr_merge`: invalid value: integer `7`, expected 0 to 4"},
      {"rpc_pr_merge", with({{"method", -1}}),
       "invalid args `method` for command `rpc_pr_merge`: invalid value: integer `-1`, expected 0 to 4"},
      {"rpc_pr_merge", with({{"method", 2.5}}),
       "invalid args `method` for command `rpc_pr_merge`: invalid type: floating point `2.5`, expected i32"},
      {"rpc_pr_merge", with({{"method", 1}, {"deleteBranch", "yes"}}),
       "invalid args `deleteBranch` for command `rpc_pr_merge`: invalid type: string \"yes\", expected a boolean"},
      {"rpc_pr_merge", with({{"method", 1}, {"forgeHint", 3000000000LL}}),
       "invalid args `forgeHint` for command `rpc_pr_merge`: invalid value: integer `3000000000`, expected i32"},
      {"rpc_pr_review", with({{"action", 4}}),
       "invalid args `action` for command `rpc_pr_review`: invalid value: integer `4`, expected 0 to 3"},
      {"rpc_pr_comment", with({{"body", " \t\n\u3000"}}), "Comment body is required"},
      {"rpc_pr_comment", pr,
       "invalid args `body` for command `rpc_pr_comment`: command rpc_pr_comment missing required key body"},
      {"rpc_pr_list", Json{{"repoId", "r"}, {"stateFilter", 1.5}},
       "invalid args `stateFilter` for command `rpc_pr_list`: invalid type: floating point `1.5`, expected i32"},
      {"rpc_pr_list", Json{{"repoId", "r"}, {"query", 5}},
       "invalid args `query` for command `rpc_pr_list`: invalid type: integer `5`, expected a string"},
      {"rpc_pr_view", Json{{"repoId", "r"}},
       "invalid args `prId` for command `rpc_pr_view`: command rpc_pr_view missing required key prId"},
      {"rpc_ci_rerun", Json{{"repoId", "r"}, {"checkId", 5}},
       "invalid args `checkId` for command `rpc_ci_rerun`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    ASSERT_FALSE(r.ok()) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(*r.error, c.expected) << c.cmd << " " << c.args.dump();
  }
}

TEST_F(ForgeCommands, TheGatewaysRefusalIsPassedOnAsItsStatusText) {
  Session& s = *session;
  // No repository of that id: the gateway's status comes back unchanged.
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
           {"rpc_pr_view", Json{{"repoId", "no-such-repo"}, {"prId", "1"}}},
           {"rpc_pr_merge", Json{{"repoId", "no-such-repo"}, {"prId", "1"}, {"method", 1}}},
           {"rpc_ci_rerun", Json{{"repoId", "no-such-repo"}, {"checkId", "c"}}}}) {
    Reply r = s.call(cmd, args);
    ASSERT_FALSE(r.ok()) << cmd << " answered " << r.result.dump();
    EXPECT_THAT(r.described(), StartsWith("status: ")) << cmd;
  }
}

// A stand-in gateway whose pull-request list for repository "slow" hangs (as a slow forge host
// would) until a list for "fast" has been answered.
struct SlowAndFastForges final : v1::PullRequestService::Service {
  std::mutex mu;
  std::condition_variable cv;
  bool fast_answered = false;
  grpc::Status List(grpc::ServerContext*, const v1::ListRequest* request, v1::ListResponse* reply) override {
    if (request->repo_id().value() == "slow") {
      std::unique_lock lock(mu);
      cv.wait_for(lock, std::chrono::seconds(40), [&] { return fast_answered; });
    }
    reply->add_items()->mutable_id()->set_value(request->repo_id().value());
    return grpc::Status::OK;
  }
  void answered() {
    std::lock_guard lock(mu);
    fast_answered = true;
    cv.notify_all();
  }
};

TEST(ForgeCalls, ASlowForgeDoesNotHoldACallToAnother) {
  ostrel::testing::TempDir dir;
  SlowAndFastForges forges;
  grpc::ServerBuilder b;
  b.AddListeningPort("unix:" + (dir.path / "g.sock").string(), grpc::InsecureServerCredentials());
  b.RegisterService(&forges);
  auto server = b.BuildAndStart();
  commands::AppState app;
  ostrel::TaskExecutor tasks{ostrel::TaskExecutor::kUnbounded};
  app.clients = commands::Clients::over(
      grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
  app.tasks = &tasks;
  commands::Dispatcher dispatcher{app};
  for (const auto& c : commands::forge::table()) dispatcher.add(c.name, c.handler);

  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, commands::Answer> answers;
  auto list = [&](const std::string& repo) {
    commands::CommandRequest req{"rpc_pr_list", Json{{"repoId", repo}},
                                 commands::Responder([&, repo](commands::Answer a) {
                                   std::lock_guard l(mu);
                                   answers.emplace(repo, std::move(a));
                                   cv.notify_all();
                                 })};
    ASSERT_TRUE(dispatcher.dispatch(req));
  };
  list("slow");
  list("fast");
  {
    std::unique_lock l(mu);
    // The slow list holds on for 40 s at most: the fast one must not wait for it.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return answers.count("fast") > 0; }));
    EXPECT_EQ(answers.count("slow"), 0u);
  }
  forges.answered();
  std::unique_lock l(mu);
  ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return answers.count("slow") > 0; }));
  EXPECT_EQ(std::get<Json>(answers.at("fast"))[0]["id"], "fast");
  EXPECT_EQ(std::get<Json>(answers.at("slow"))[0]["id"], "slow");
  l.unlock();
  server->Shutdown();
}

}  // namespace
}  // namespace ostrel::desktop::test
