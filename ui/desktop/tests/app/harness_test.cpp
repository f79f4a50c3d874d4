// The harness end to end: the real gateway with the real git, diff and credential services (the
// other backends stand in), started from a bundle folder of links, in an isolated home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "commands/bridge.h"
#include "commands/state.h"
#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using commands::Json;

Json parse(const std::optional<std::string>& line) {
  EXPECT_TRUE(line.has_value());
  return line ? Json::parse(*line) : Json();
}

// The failure object of a refused line or argument.
Json refusal(const std::string& text) { return commands::failure_json(commands::invalid_argument_failure(text)); }

std::string git(const fs::path& repo, std::vector<std::string> args) {
  ProcessRun run;
  auto env = environment_map();
  env["GIT_CONFIG_GLOBAL"] = (repo.parent_path() / "gitconfig").string();
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  run.env = environment_entries(env);
  run.argv = {"git", "-C", repo.string()};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  ProcessResult r = run_process(run);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// The real gateway with the real git, diff and credential services; the others stand in.
struct Stack : BundleStack {
  Stack()
      : BundleStack({{"ostrel-gateway", env_or_empty("OSTREL_REAL_GATEWAY_BIN")},
                     {"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                     {"ostrel-diff-engine", env_or_empty("OSTREL_DIFF_ENGINE_BIN")},
                     {"ostrel-cred", env_or_empty("OSTREL_CRED_BIN")}}) {}
};

// The page's copy of the status: path -> records, kept as the page applies events.
struct PageStatus {
  std::map<std::string, std::vector<Json>> by_path;
  void apply(const Json& payload) {
    if (payload["replace"].get<bool>()) by_path.clear();
    if (payload.contains("removedPaths"))
      for (const auto& p : payload["removedPaths"]) by_path.erase(p.get<std::string>());
    std::map<std::string, std::vector<Json>> fresh;
    for (const auto& c : payload["changes"]) fresh[c["path"].get<std::string>()].push_back(c);
    for (auto& [path, list] : fresh) by_path[path] = std::move(list);
  }
  // (path, staged) of every record.
  std::set<std::pair<std::string, bool>> entries() const {
    std::set<std::pair<std::string, bool>> out;
    for (const auto& [path, list] : by_path)
      for (const auto& c : list) out.emplace(path, c["staged"].get<bool>());
    return out;
  }
};

// (path, staged) of each change `git status --porcelain=v2 -z` reports.
std::set<std::pair<std::string, bool>> git_entries(const fs::path& repo) {
  return status_entries(git(repo, {"status", "--porcelain=v2", "-z", "--untracked-files=all"}));
}

TEST(Harness, BadLinesGetOneErrorLineEachAndTheHarnessGoesOn) {
  Stack s;
  s.env["OSTREL_SKIP_BACKEND_AUTOSTART"] = "";
  HarnessProcess h(env_or_empty("APP_HARNESS"), s.env);
  h.send("not json");
  h.send(R"({"cmd":"rpc_stage"})");
  h.send(R"({"id":2})");
  h.send(R"({"id":3,"cmd":"rpc_stage","args":{"a":1,"a":2}})");
  h.send(R"({"id":"x","cmd":"rpc_stage "})");
  h.send(R"({"id":5,"cmd":"rpc_forge_accounts_test","args":{}})");
  Json a = parse(h.read_line());
  EXPECT_TRUE(a["id"].is_null());
  EXPECT_EQ(a["error"]["code"], "InvalidArgument");
  EXPECT_THAT(a["error"]["message"].get<std::string>(), ::testing::StartsWith("parse error at line 1, column"));
  Json b = parse(h.read_line());
  EXPECT_TRUE(b["id"].is_null());
  EXPECT_EQ(b["error"], refusal("missing \"id\""));
  EXPECT_EQ(parse(h.read_line()), (Json{{"id", 2}, {"error", refusal("missing \"cmd\"")}}));
  Json d = parse(h.read_line());
  EXPECT_EQ(d["id"], 3);
  EXPECT_THAT(d["error"]["message"].get<std::string>(), ::testing::StartsWith("duplicate key \"a\""));
  EXPECT_EQ(parse(h.read_line()).dump(),
            R"({"id":"x","error":{"code":"Unimplemented","message":"Command rpc_stage  not found","reason":null}})");
  // A command of the table answers through its handler, here with its argument error.
  EXPECT_EQ(parse(h.read_line()),
            (Json{{"id", 5},
                  {"error", refusal("invalid args `providerId` for command `rpc_forge_accounts_test`: command "
                                    "rpc_forge_accounts_test missing required key providerId")}}));
  h.close_input();
  EXPECT_EQ(h.wait(), 0);
}

// Lines from outside nested 200,000 deep, or holding a 10 MB argument, are refused on their own
// line; the harness (and the gateway it started) stays up for the next command.
TEST(Harness, DeepAndHugeLinesAreRefusedAndTheNextCommandIsAnswered) {
  Stack s;
  s.env["OSTREL_SKIP_BACKEND_AUTOSTART"] = "";
  HarnessProcess h(env_or_empty("APP_HARNESS"), s.env);
  const std::size_t depth = 200000;
  h.send(std::string(depth, '[') + std::string(depth, ']'));
  h.send(R"({"id":1,"cmd":"rpc_stage","args":{"paths":)" + std::string(depth, '[') + std::string(depth, ']') + "}}");
  std::string deep_object;
  for (std::size_t i = 0; i < depth; ++i) deep_object += "{\"a\":";
  h.send(R"({"id":2,"cmd":"rpc_stage","args":)" + deep_object + "1" + std::string(depth, '}') + "}");
  h.send(R"({"id":3,"cmd":"rpc_forge_accounts_test","args":{"providerId":")" + std::string(10u << 20, 'x') + R"("}})");
  h.send(R"({"id":4,"cmd":"rpc_forge_accounts_test","args":{}})");
  for (int i = 0; i < 3; ++i) {
    Json refused = parse(h.read_line());
    EXPECT_TRUE(refused["id"].is_null()) << i;
    EXPECT_THAT(refused["error"]["message"].get<std::string>(),
                ::testing::StartsWith("nesting deeper than 256 levels at line 1, column "))
        << i;
  }
  // Commands run side by side: the last two answers come in either order.
  std::map<int, Json> answers;
  for (int i = 0; i < 2; ++i) {
    Json a = parse(h.read_line());
    answers[a["id"].get<int>()] = a;
  }
  ASSERT_EQ(answers.count(3), 1u);
  EXPECT_TRUE(answers[3].contains("error") || answers[3].contains("result"));
  EXPECT_EQ(answers[4]["error"], refusal("invalid args `providerId` for command `rpc_forge_accounts_test`: command "
                                         "rpc_forge_accounts_test missing required key providerId"));
  h.close_input();
  EXPECT_EQ(h.wait(), 0);
}

TEST(Harness, StartUpFailureExitsNonZeroWithTheOutermostReason) {
  Stack s;
  std::ofstream(s.dir / "stub") << "#!/bin/sh\nexit 3\n";
  fs::permissions(s.dir / "stub", fs::perms::owner_all);
  s.env["OSTREL_GATEWAY_BIN"] = (s.dir / "stub").string();
  HarnessProcess h(env_or_empty("APP_HARNESS"), s.env);
  int status = h.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(h.stderr_text(), "Failed to start Ostrel: gateway exited before becoming ready: exit status: 3\n");
}

TEST(Harness, StatusEventsFollowTheWorkingTreeAndNothingOutlivesTheHarness) {
  Stack s;
  fs::path repo = s.dir / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  std::ofstream(repo / "a.txt") << "one\n";
  std::ofstream(repo / "c.txt") << "keep\n";
  git(repo, {"add", "."});
  git(repo, {"commit", "-qm", "first"});

  HarnessProcess h(env_or_empty("APP_TEST_HARNESS"), s.env);
  h.send(R"({"id":1,"cmd":"rpc_get_repo_epoch","args":{"repoId":"no-such-repo"}})");
  Json first = parse(h.read_line(90s));  // the whole stack starts first
  ASSERT_TRUE(first.contains("error")) << first.dump() << h.stderr_text();
  EXPECT_EQ(first["error"]["code"], "NotFound") << first.dump();
  EXPECT_FALSE(s.processes().empty());

  auto channel = make_unix_channel(s.run / "gateway.sock");
  auto stub = gitclient::v1::RepositoryService::NewStub(channel);
  gitclient::v1::OpenRepoRequest open;
  open.set_path(repo.string());
  gitclient::v1::OpenRepoResponse opened;
  grpc::ClientContext ctx;
  ASSERT_TRUE(stub->OpenRepo(&ctx, open, &opened).ok());
  const std::string id = opened.repo_id().value();

  h.send(R"({"id":2,"cmd":"rpc_get_repo_epoch","args":{"repoId":")" + id + R"("}})");
  Json epoch = parse(h.read_line());
  EXPECT_TRUE(epoch.contains("result") && epoch["result"].is_number_integer()) << epoch.dump();
  // One call after another, each sent when the last was answered: every call gets exactly its own
  // answer (reading the input once flushed the output outside the writer's lock, and an answer
  // went out twice).
  for (int n = 100; n < 400; ++n) {
    h.send(R"({"id":)" + std::to_string(n) + R"(,"cmd":"rpc_get_repo_epoch","args":{"repoId":")" + id + R"("}})");
    Json answer = parse(h.read_line());
    ASSERT_EQ(answer["id"], n) << answer.dump();
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
  }

  PageStatus page;
  auto subscribe = [&](int n) {
    h.send(R"({"id":)" + std::to_string(n) + R"(,"cmd":"subscribe_status","args":{"repoId":")" + id + R"("}})");
  };
  // Reads lines until the page matches git's view of the tree.
  auto settle = [&](const char* step) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (page.entries() != git_entries(repo)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      auto line = h.read_line(left);
      if (!line) break;
      Json j = Json::parse(*line);
      if (j.contains("event") && j["event"] == "status:update") page.apply(j["payload"]);
      if (j.contains("event")) { EXPECT_NE(j["event"], "status:error") << j.dump(); }
      if (j.contains("error")) ADD_FAILURE() << j.dump();
    }
    EXPECT_EQ(page.entries(), git_entries(repo)) << step;
  };
  subscribe(3);
  std::ofstream(repo / "a.txt") << "two\n";
  settle("modified");
  std::ofstream(repo / "b.txt") << "new\n";
  settle("untracked");
  git(repo, {"add", "a.txt"});
  std::ofstream(repo / "a.txt") << "three\n";
  settle("staged and modified again");
  subscribe(4);  // a second subscription starts over with a whole list
  fs::remove(repo / "b.txt");
  settle("untracked removed");
  git(repo, {"commit", "-qm", "second"});
  settle("committed");

  h.close_input();
  EXPECT_EQ(h.wait(60s), 0);
  EXPECT_TRUE(wait_until([&] { return s.processes().empty(); }, 20s)) << s.processes().size();
}

// The gateway is killed under the application: a new one is started, the next call succeeds and
// the status stream the page subscribed to follows the working tree again.
TEST(Harness, AKilledGatewayIsStartedAgainAndTheStreamsFollowIt) {
  Stack s;
  fs::path repo = s.dir / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  std::ofstream(repo / "a.txt") << "one\n";
  git(repo, {"add", "."});
  git(repo, {"commit", "-qm", "first"});

  HarnessProcess h(env_or_empty("APP_TEST_HARNESS"), s.env);
  h.send(R"({"id":1,"cmd":"rpc_get_repo_epoch","args":{"repoId":"x"}})");
  ASSERT_TRUE(h.read_line(90s).has_value()) << h.stderr_text();
  auto channel = make_unix_channel(s.run / "gateway.sock");
  auto stub = gitclient::v1::RepositoryService::NewStub(channel);
  gitclient::v1::OpenRepoRequest open;
  open.set_path(repo.string());
  gitclient::v1::OpenRepoResponse opened;
  grpc::ClientContext ctx;
  ASSERT_TRUE(stub->OpenRepo(&ctx, open, &opened).ok());
  const std::string id = opened.repo_id().value();

  // Reads lines until `done` holds for one of them.
  auto read_until = [&](const std::function<bool(const Json&)>& done, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      auto line = h.read_line(left);
      if (!line) return false;
      if (done(Json::parse(*line))) return true;
    }
  };
  // A status update that lists `path`.
  auto lists = [](const std::string& path) {
    return [path](const Json& j) {
      if (!j.contains("event") || j["event"] != "status:update") return false;
      for (const auto& c : j["payload"]["changes"])
        if (c["path"] == path) return true;
      return false;
    };
  };
  h.send(R"({"id":2,"cmd":"subscribe_status","args":{"repoId":")" + id + R"("}})");
  std::ofstream(repo / "before.txt") << "x\n";
  ASSERT_TRUE(read_until(lists("before.txt"), 60s));

  auto gateways = child_pids(h.pid());
  ASSERT_EQ(gateways.size(), 1u);
  const pid_t killed = gateways[0];
  ::kill(killed, SIGKILL);
  ASSERT_TRUE(wait_until(
      [&] {
        auto now = child_pids(h.pid());
        return now.size() == 1 && now[0] != killed;
      },
      90s))
      << h.stderr_text();

  // The next calls succeed once the new gateway answers (it starts its backends first).
  Json answer;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  for (int n = 10; !answer.contains("result") && std::chrono::steady_clock::now() < deadline; ++n) {
    h.send(R"({"id":)" + std::to_string(n) + R"(,"cmd":"rpc_get_repo_epoch","args":{"repoId":")" + id + R"("}})");
    ASSERT_TRUE(read_until(
        [&](const Json& j) {
          if (!j.contains("id") || j["id"] != n) return false;
          answer = j;
          return true;
        },
        60s));
  }
  EXPECT_TRUE(answer.contains("result")) << answer.dump() << h.stderr_text();
  std::ofstream(repo / "after.txt") << "y\n";
  EXPECT_TRUE(read_until(lists("after.txt"), 90s)) << h.stderr_text();
  h.close_input();
  EXPECT_EQ(h.wait(60s), 0);
  EXPECT_TRUE(wait_until([&] { return s.processes().empty(); }, 20s)) << s.processes().size();
}

int thread_count(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// Thousands of commands sent at once: each is answered exactly once, and the harness is left with
// a bounded number of threads (the command workers beside its fixed ones), not one per command.
TEST(Harness, BurstOfCommandsIsAnsweredOnBoundedThreads) {
  Stack s;
  fs::path repo = s.dir / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  // A repository with a commit: an unborn HEAD has no epoch to answer with.
  git(repo, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "--allow-empty", "-m", "first"});
  HarnessProcess h(env_or_empty("APP_TEST_HARNESS"), s.env);
  h.send(R"({"id":"open","cmd":"rpc_repo_open","args":{"path":")" + repo.string() + R"("}})");
  Json opened = parse(h.read_line(90s));  // the whole stack starts first
  ASSERT_TRUE(opened.contains("result")) << opened.dump() << h.stderr_text();
  const std::string id = opened["result"]["repo_id"].get<std::string>();
  const int before = thread_count(h.pid());

  constexpr int kCommands = 3000;
  std::string burst;
  for (int n = 0; n < kCommands; ++n)
    burst += R"({"id":)" + std::to_string(n) + R"(,"cmd":"rpc_get_repo_epoch","args":{"repoId":")" + id + "\"}}\n";
  burst.pop_back();
  h.send(burst);
  std::vector<int> answers(kCommands, 0);
  for (int n = 0; n < kCommands; ++n) {
    Json answer = parse(h.read_line(60s));
    ASSERT_TRUE(answer.contains("result")) << answer.dump();
    ++answers.at(answer["id"].get<int>());
  }
  EXPECT_EQ(std::count(answers.begin(), answers.end(), 1), kCommands);
  // gRPC's own threads may come and go with the load; the command workers are what is bounded.
  EXPECT_LE(thread_count(h.pid()), before + static_cast<int>(commands::kCommandWorkers) + 16);
  h.close_input();
  EXPECT_EQ(h.wait(60s), 0);
}

TEST(Harness, AfterSigkillNoGatewayOrBackendRemains) {
  Stack s;
  HarnessProcess h(env_or_empty("APP_TEST_HARNESS"), s.env);
  h.send(R"({"id":1,"cmd":"rpc_get_repo_epoch","args":{"repoId":"x"}})");
  ASSERT_TRUE(h.read_line(90s).has_value()) << h.stderr_text();
  // The gateway answers while its backends still start: wait for it and all six.
  ASSERT_TRUE(wait_until([&] { return s.processes().size() >= 7u; }, 60s)) << s.processes().size();
  ::kill(h.pid(), SIGKILL);
  h.wait();
  EXPECT_TRUE(wait_until([&] { return s.processes().empty(); }, 20s)) << s.processes().size();
}

}  // namespace
}  // namespace ostrel::desktop::test
