// The real ostrel-git-core binary on a loopback port, called through the generated clients.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/wait.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/ports.h"

namespace fs = std::filesystem;
namespace v1 = gitclient::v1;
using namespace ostrel::git_core::testing;

namespace {

// Both sides of the connection use this value: Service passes it to the process it starts, and
// SetUpTestSuite puts it in the test's own environment. The last test also searches the hook's
// environment for it, so it must be a text that cannot turn up there by chance.
constexpr char kToken[] = "frame-test-token";

// The test run can point at a particular binary through the environment variable. Without it the
// bare name is used, so the program has to be findable by that name.
std::string binary() {
  const char* b = std::getenv("OSTREL_GIT_CORE_BIN");
  return b ? b : "ostrel-git-core";
}

// One running service with its own run directory.
struct Service {
  // Derived from `dir` alone, while the log name also takes `name`. Two services made on the same
  // folder therefore share their stored state but not their log, which the restart test depends
  // on.
  fs::path run_dir;
  fs::path log;
  // Chosen in the member initialiser, before the constructor body runs, because the body needs the
  // number for the address it passes to the process.
  int port = ::ostrel::testing::free_loopback_port();
  std::unique_ptr<ChildProcess> proc;
  // Returns only once the port answers, so a test can call the service straight away. A service
  // that does not come up turns into an exception that carries its log, the only place where the
  // reason can be read.
  Service(const fs::path& dir, const std::string& name, std::vector<std::string> extra_env = {})
      : run_dir(dir / "run"), log(dir / (name + ".log")) {
    // `extra_env` is a by-value copy, so the fixed settings can be appended without touching the
    // caller's list.
    extra_env.insert(extra_env.end(),
                     {"OSTREL_RUN_DIR=" + run_dir.string(), std::string("OSTREL_SERVICE_TOKEN=") + kToken,
                      "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)});
    proc = std::make_unique<ChildProcess>(std::vector<std::string>{binary()}, extra_env, log);
    // Starting the process does not mean that it listens yet. Without this wait the first call of
    // a test would race the start-up.
    if (!::ostrel::testing::wait_for_loopback_port(port))
      throw std::runtime_error("service did not start: " + slurp(log));
  }
  std::string addr() const { return "127.0.0.1:" + std::to_string(port); }
};

// Clients send the token the test process holds; the service was given the same one.
struct ServiceTest : ::testing::Test {
  // The last argument overwrites a token inherited from the shell that runs the tests; with 0 an
  // inherited value would stay and differ from the one the service gets.
  static void SetUpTestSuite() { ::setenv("OSTREL_SERVICE_TOKEN", kToken, 1); }
  // gtest builds a new fixture object for each test, so no run directory carries over. A Service
  // declared in a test body is destroyed before this folder is.
  TempDir tmp;
};

// Writes `*id` only on success, so a failed open leaves the caller's string as it was. The
// deadline turns a hanging service into a failed status after 30 seconds instead of a stuck test
// run.
grpc::Status open_repo(ostrel::RepositoryServiceClient& client, const fs::path& path, std::string* id) {
  v1::OpenRepoRequest req;
  req.set_path(path.string());
  v1::OpenRepoResponse resp;
  grpc::ClientContext rpc_ctx;
  rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  grpc::Status s = client.call([&](auto& stub) { return stub.OpenRepo(&rpc_ctx, req, &resp); });
  if (s.ok()) *id = resp.repo_id().value();
  return s;
}

TEST_F(ServiceTest, ServesAllSevenServicesBehindTheToken) {
  Service svc(tmp.path, "svc");
  // The clients built through `make_backend_channel` share this one channel; the refusal checks at
  // the end open their own, plain one.
  auto channel = ostrel::make_backend_channel(svc.addr());

  // The hook service answers its own request checks.
  ostrel::HookServiceClient hooks(channel);
  grpc::ClientContext c1;
  // Left empty on purpose: the complaint about repo_id comes from the method itself, so getting it
  // proves that the token was accepted and the call reached the service.
  v1::ListHooksRequest lreq;
  v1::ListHooksResponse lresp;
  grpc::Status s = hooks.call([&](auto& stub) { return stub.ListHooks(&c1, lreq, &lresp); });
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(s.error_message(), "repo_id is required");

  // Every service of the program is routed (an unknown one would say "unknown service").
  auto routed = [&](auto client_tag, auto call) {
    using Client = decltype(client_tag);
    // `client_tag` is there only for its type. `call` works in two steps: given the context it
    // returns the function that takes the stub, so the context can live here and outlast the call.
    Client client(channel);
    grpc::ClientContext rpc_ctx;
    grpc::Status st = client.call(call(rpc_ctx));
    // The requests are empty and may well fail, so no particular status is expected. Only two
    // outcomes count against the service: a refused token and a name the server does not route.
    EXPECT_NE(st.error_code(), grpc::StatusCode::UNAUTHENTICATED) << st.error_message();
    EXPECT_EQ(st.error_message().find("unknown service"), std::string::npos) << st.error_message();
  };
  routed(ostrel::WorktreeServiceClient(channel), [](grpc::ClientContext& rpc_ctx) {
    return [&rpc_ctx](auto& stub) {
      v1::ListWorktreesRequest r;
      v1::ListWorktreesResponse o;
      return stub.ListWorktrees(&rpc_ctx, r, &o);
    };
  });
  routed(ostrel::SparseServiceClient(channel), [](grpc::ClientContext& rpc_ctx) {
    return [&rpc_ctx](auto& stub) {
      v1::ListProfilesRequest r;
      v1::ListProfilesResponse o;
      return stub.ListProfiles(&rpc_ctx, r, &o);
    };
  });
  routed(ostrel::PartialCloneServiceClient(channel), [](grpc::ClientContext& rpc_ctx) {
    return [&rpc_ctx](auto& stub) {
      v1::PartialConfigureRequest r;
      v1::OperationProgress o;
      return stub.Configure(&rpc_ctx, r, &o);
    };
  });
  routed(ostrel::MaintenanceServiceClient(channel), [](grpc::ClientContext& rpc_ctx) {
    return [&rpc_ctx](auto& stub) {
      v1::MaintenanceRequest r;
      v1::OperationProgress o;
      return stub.Run(&rpc_ctx, r, &o);
    };
  });
  routed(ostrel::PolicyServiceClient(channel), [](grpc::ClientContext& rpc_ctx) {
    return [&rpc_ctx](auto& stub) {
      v1::ListPoliciesRequest r;
      v1::ListPoliciesResponse o;
      return stub.ListPolicies(&rpc_ctx, r, &o);
    };
  });

  // Without the token, or with a wrong one: refused before any method runs.
  for (const char* token : {static_cast<const char*>(nullptr), "wrong"}) {
    // A plain gRPC channel instead of `make_backend_channel`, so the request carries no token
    // except the one added by hand below.
    auto bare = grpc::CreateChannel(svc.addr(), grpc::InsecureChannelCredentials());
    auto stub = v1::HookService::NewStub(bare);
    grpc::ClientContext rpc_ctx;
    // The null entry sends no header at all and "wrong" sends a header with a bad value. Both must
    // get the same answer, so the reply does not tell which of the two happened.
    if (token) rpc_ctx.AddMetadata("x-ostrel-token", token);
    // This is the same empty request that got INVALID_ARGUMENT above. UNAUTHENTICATED here shows
    // that the token is checked before the request's content.
    s = stub->ListHooks(&rpc_ctx, lreq, &lresp);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(s.error_message(), "missing or invalid service token");
  }
  EXPECT_NE(slurp(svc.log).find("git-core listening addr=" + svc.addr()), std::string::npos) << slurp(svc.log);
}

TEST_F(ServiceTest, RegistrySurvivesRestartAndKeepsOneIdPerPath) {
  init_repo(tmp.path / "repo");
  commit_file(tmp.path / "repo", "a.txt", "a\n");
  // A second spelling of the same folder. The registry can only give both the same id if it
  // resolves the link before it looks the path up.
  fs::create_directory_symlink(tmp.path / "repo", tmp.path / "link");
  std::string first, second, third;
  {
    // The enclosing block ends this service's lifetime before the second one starts on the same
    // run directory, so the second can know the id only from what was stored on disk.
    Service svc(tmp.path, "one");
    ostrel::RepositoryServiceClient client(ostrel::make_backend_channel(svc.addr()));
    grpc::Status s = open_repo(client, tmp.path / "repo", &first);
    ASSERT_TRUE(s.ok()) << s.error_message();
    ASSERT_TRUE(open_repo(client, tmp.path / "link", &second).ok());
    EXPECT_EQ(first, second);
  }
  // One file per id, holding the bare path with no newline after it. It names the real folder
  // although the link was opened too.
  EXPECT_EQ(slurp(tmp.path / "run" / "repos" / (first + ".path")), (tmp.path / "repo").string());
  Service again(tmp.path, "two");
  ostrel::RepositoryServiceClient client(ostrel::make_backend_channel(again.addr()));
  ASSERT_TRUE(open_repo(client, tmp.path / "repo", &third).ok());
  // The third open goes to a new process, so an equal id means that it was read back and not made
  // again.
  EXPECT_EQ(third, first);

  // An id the registry does not hold.
  v1::StatusRequest req;
  req.mutable_repo_id()->set_value("00000000-0000-4000-8000-000000000000");
  v1::StatusSummary summary;
  grpc::ClientContext rpc_ctx;
  grpc::Status s = client.call([&](auto& stub) { return stub.GetStatusSummary(&rpc_ctx, req, &summary); });
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repo not found");
}

TEST_F(ServiceTest, AddressesThatAreRefused) {
  struct Case {
    std::string addr;
    std::string stderr_text;
  };
  // Each entry is wrong in one way. The first has a usable port, so only its host can be refused;
  // "localhost" is refused although it names the loopback, as a numeric address is wanted; the
  // third has no port; 99999 is above 65535, the highest port number.
  const Case cases[] = {
      {"0.0.0.0:" + std::to_string(::ostrel::testing::free_loopback_port()), "only loopback addresses are allowed"},
      {"localhost:60051", "invalid git-core address"},
      {"127.0.0.1", "invalid git-core address"},
      {"127.0.0.1:99999", "invalid git-core address"},
  };
  for (const auto& c : cases) {
    fs::path log = tmp.path / "refused.log";
    ChildProcess p({binary()},
                   {"OSTREL_RUN_DIR=" + (tmp.path / "run").string(), std::string("OSTREL_SERVICE_TOKEN=") + kToken,
                    "OSTREL_GIT_CORE_ADDR=" + c.addr},
                   log);
    // The program has to end by itself with status 1; a server that came up in spite of the
    // address would not exit.
    EXPECT_EQ(p.wait_exit(10000), 1) << c.addr;
    EXPECT_NE(slurp(log).find(c.stderr_text), std::string::npos) << c.addr << ": " << slurp(log);
    // The rounds share one log name, and three of the four expect the same text. Removing the file
    // keeps a later round from passing on an earlier round's message.
    fs::remove(log);
  }
}

TEST_F(ServiceTest, SecondServerOnTheSamePortFails) {
  Service first(tmp.path, "first");
  fs::path log = tmp.path / "second.log";
  // Gets the run directory and the address of the running service, so the occupied port is what
  // stops it.
  ChildProcess second({binary()},
                      {"OSTREL_RUN_DIR=" + first.run_dir.string(), std::string("OSTREL_SERVICE_TOKEN=") + kToken,
                       "OSTREL_GIT_CORE_ADDR=" + first.addr()},
                      log);
  EXPECT_EQ(second.wait_exit(10000), 1);
  std::string text = slurp(log);
  // The listening line appears even in the log of a process that failed to take the port, so it is
  // no proof that the server is up. That is why Service waits for the port and does not search the
  // log.
  EXPECT_NE(text.find("git-core listening"), std::string::npos) << text;
  EXPECT_NE(text.find("Error: "), std::string::npos) << text;
}

TEST_F(ServiceTest, ModeWordsAreExact) {
  // The two short-lived modes are dispatched before anything else: they end on their own and
  // never start the server.
  for (const char* mode : {"credential-helper", "policy-hook"}) {
    // `env` sets the run directory for this one command and leaves the test's own environment
    // alone. The exit code is left open apart from -1, and both output streams are searched for
    // the server's line.
    CmdResult r = run({"env", "OSTREL_RUN_DIR=" + (tmp.path / "run").string(), binary(), mode, "erase"});
    EXPECT_NE(r.status, -1) << mode;
    EXPECT_EQ(r.out.find("git-core listening"), std::string::npos) << mode;
    EXPECT_EQ(r.err.find("git-core listening"), std::string::npos) << mode;
  }
  // Any other first word starts the server.
  int port = ::ostrel::testing::free_loopback_port();
  // Differs from the real mode word only in its capitals, so a match that ignored case would run
  // the helper and the port would never open.
  ChildProcess server({binary(), "Credential-Helper"},
                      {"OSTREL_RUN_DIR=" + (tmp.path / "run").string(), std::string("OSTREL_SERVICE_TOKEN=") + kToken,
                       "OSTREL_GIT_CORE_ADDR=127.0.0.1:" + std::to_string(port)},
                      tmp.path / "mode.log");
  EXPECT_TRUE(::ostrel::testing::wait_for_loopback_port(port));
}

// The worktree, sparse, partial-clone and maintenance methods answer through the program's own
// listener, each with its success reply.
TEST_F(ServiceTest, LayoutMethodsAnswerThroughTheProgram) {
  init_repo(tmp.path / "repo");
  commit_file(tmp.path / "repo", "dir/a.txt", "a\n");
  Service svc(tmp.path, "layout");
  auto channel = ostrel::make_backend_channel(svc.addr());
  ostrel::RepositoryServiceClient repos(channel);
  std::string id;
  // The id is needed by each request below, so nothing after this line makes sense if the open
  // fails.
  ASSERT_TRUE(open_repo(repos, tmp.path / "repo", &id).ok());
  // The deadline is a point in time, not a duration, so it is set anew for each context right
  // before its call. A ClientContext serves a single call, hence the separate blocks.
  auto deadline = [](grpc::ClientContext& rpc_ctx) {
    rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
  };
  // A failed ASSERT inside a lambda leaves only the lambda. A step that goes wrong is therefore
  // recorded and the later steps still run.
  auto expect_done = [](const grpc::Status& st, const v1::OperationProgress& o, const std::string& phase) {
    ASSERT_TRUE(st.ok()) << phase << ": " << st.error_message();
    EXPECT_TRUE(o.done());
    EXPECT_EQ(o.phase(), phase);
  };

  ostrel::WorktreeServiceClient worktrees(channel);
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::CreateWorktreeRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_path((tmp.path / "wt").string());
    r.set_branch("topic");
    // "topic" does not exist in this repository yet, so the branch has to be created along with
    // the worktree.
    r.set_create_branch(true);
    v1::OperationProgress o;
    // `o` is passed by reference and read only in the body of `expect_done`, after the call has
    // filled it, so the order in which the arguments are evaluated does not matter.
    expect_done(worktrees.call([&](auto& stub) { return stub.CreateWorktree(&rpc_ctx, r, &o); }), o, "worktree:create");
  }
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::ListWorktreesRequest r;
    r.mutable_repo_id()->set_value(id);
    v1::ListWorktreesResponse o;
    ASSERT_TRUE(worktrees.call([&](auto& stub) { return stub.ListWorktrees(&rpc_ctx, r, &o); }).ok());
    // The main working tree counts as well: entry 0 is the repository itself and entry 1 the new
    // worktree, whose head is given as the short branch name.
    ASSERT_EQ(o.worktrees_size(), 2);
    EXPECT_EQ(o.worktrees(1).head().value(), "topic");
  }
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::DeleteWorktreeRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_path((tmp.path / "wt").string());
    v1::OperationProgress o;
    expect_done(worktrees.call([&](auto& stub) { return stub.DeleteWorktree(&rpc_ctx, r, &o); }), o, "worktree:delete");
  }

  ostrel::SparseServiceClient sparse(channel);
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::SetSparseProfileRequest r;
    r.mutable_repo_id()->set_value(id);
    r.add_patterns("dir");
    r.set_cone(true);
    v1::OperationProgress o;
    expect_done(sparse.call([&](auto& stub) { return stub.SetProfile(&rpc_ctx, r, &o); }), o, "sparse:set");
  }
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::GetSparseProfileRequest r;
    r.mutable_repo_id()->set_value(id);
    v1::SparseProfileResponse o;
    ASSERT_TRUE(sparse.call([&](auto& stub) { return stub.GetProfile(&rpc_ctx, r, &o); }).ok());
    // The pattern comes back as it was sent, not as the lines git writes for it in cone mode.
    ASSERT_EQ(o.patterns_size(), 1);
    EXPECT_EQ(o.patterns(0), "dir");
  }
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::ListProfilesRequest r;
    r.mutable_repo_id()->set_value(id);
    v1::ListProfilesResponse o;
    ASSERT_TRUE(sparse.call([&](auto& stub) { return stub.ListProfiles(&rpc_ctx, r, &o); }).ok());
    ASSERT_EQ(o.profile_names_size(), 1);
    // The request that set the profile gave no name, so it was stored under "default".
    EXPECT_EQ(o.profile_names(0), "default");
  }

  ostrel::PartialCloneServiceClient partial(channel);
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::PartialConfigureRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_filter("blob:none");
    v1::OperationProgress o;
    expect_done(partial.call([&](auto& stub) { return stub.Configure(&rpc_ctx, r, &o); }), o, "partial:configure");
  }

  ostrel::MaintenanceServiceClient maintenance(channel);
  {
    grpc::ClientContext rpc_ctx;
    deadline(rpc_ctx);
    v1::MaintenanceRequest r;
    r.mutable_repo_id()->set_value(id);
    r.set_repack(true);
    v1::OperationProgress o;
    expect_done(maintenance.call([&](auto& stub) { return stub.Run(&rpc_ctx, r, &o); }), o, "maintenance:run");
  }
  // Each of these files is keyed by the repository id. The worktrees file is expected even though
  // the only added worktree has been deleted by now.
  EXPECT_TRUE(fs::exists(svc.run_dir / "maintenance_status" / (id + ".json")));
  EXPECT_TRUE(fs::exists(svc.run_dir / "sparse_profiles" / (id + ".json")));
  EXPECT_TRUE(fs::exists(svc.run_dir / "worktrees" / (id + ".json")));
}

}  // namespace

namespace {

// Processes (zombies aside) whose command line or environment names `marker`: whatever a service
// started in a temporary folder, the service itself included.
std::vector<std::string> processes_naming(const std::string& marker) {
  // Reads /proc, so it works on Linux only. Each hit is returned as "pid: command line", ready to
  // be printed when the test fails.
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Entries made only of digits are processes; the rest of /proc is skipped, and so is the test
    // itself.
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) continue;
    std::string stat = slurp(entry.path() / "stat");
    // The stat line reads "pid (name) state ...", and the name may itself hold spaces or brackets,
    // so the last ')' is the one that counts. In "42 (a) b) S 1" it is at index 8, and the state
    // 'S' is at index 10. Text too short for that is skipped.
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
    std::string cmdline = slurp(entry.path() / "cmdline");
    // A child such as `sleep 600` does not name the folder in its arguments; it can be found only
    // through the environment it inherited.
    std::string environ_text = slurp(entry.path() / "environ");
    if (cmdline.find(marker) == std::string::npos && environ_text.find(marker) == std::string::npos) continue;
    // The kernel separates the arguments with NUL bytes. They are replaced only after the search,
    // for the sake of the printed text.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    found.push_back(pid + ": " + cmdline);
  }
  return found;
}

// A commit whose hook hangs (a shell that runs a long sleep) when the service is killed: git, the
// hook and the hook's own child all end, and nothing of the service is left running. The hook
// also shows that no secret variable of the service reached it.
TEST_F(ServiceTest, KilledServiceLeavesNoChildAndHooksSeeNoSecret) {
  const fs::path repo = tmp.path / "repo";
  init_repo(repo);
  commit_file(repo, "a.txt", "a\n");
  const fs::path hook = repo / ".git" / "hooks" / "pre-commit";
  // The hook writes its environment to a temporary name and then renames it, so hook.env is
  // complete as soon as it exists. The stream is a temporary object that closes at the end of this
  // statement, before the script can be run.
  std::ofstream(hook) << "#!/bin/sh\nenv > \"" << (tmp.path / "hook.env.tmp").string() << "\"\nmv \""
                      << (tmp.path / "hook.env.tmp").string() << "\" \"" << (tmp.path / "hook.env").string()
                      << "\"\nsleep 600\necho done\n";
  // git ignores a hook that is not executable, and the commit would then finish at once.
  fs::permissions(hook, fs::perms::owner_all);
  write(repo / "b.txt", "b\n");
  git(repo, {"add", "b.txt"});

  std::vector<std::string> secrets;
  for (const char* name : {"GITHUB_TOKEN", "GITLAB_TOKEN", "GITEA_TOKEN", "BITBUCKET_APP_PASSWORD",
                           "AZURE_DEVOPS_TOKEN", "OSTREL_GOOGLE_ACCESS_TOKEN", "OSTREL_MCP_AUDIT_SIGN_KEY"})
    secrets.push_back(std::string(name) + "=secret-of-" + name);
  // Each value contains its variable's name, for example GITHUB_TOKEN=secret-of-GITHUB_TOKEN, so a
  // leaked value shows where it came from.
  auto svc = std::make_unique<Service>(tmp.path, "killed", secrets);
  ostrel::RepositoryServiceClient client(ostrel::make_backend_channel(svc->addr()));
  std::string id;
  ASSERT_TRUE(open_repo(client, repo, &id).ok());

  grpc::Status commit_status;
  // The call blocks for as long as the hook sleeps, so it runs on its own thread while the test
  // watches for the hook. `commit_status` is shared without a lock and is read only after the
  // join.
  std::thread commit([&] {
    v1::CommitRequest req;
    req.mutable_repo_id()->set_value(id);
    req.set_message("b");
    v1::CommitResponse resp;
    grpc::ClientContext rpc_ctx;
    // Longer than the 60 seconds the hook is given to appear, and shorter than its 600 second
    // sleep. If the service is never killed, the call still ends and the join below returns.
    rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(120));
    commit_status = client.call([&](auto& stub) { return stub.GitCommit(&rpc_ctx, req, &resp); });
  });
  // Kept in a variable and asserted only after the join: leaving the test here would destroy a
  // running std::thread, which terminates the whole program.
  const bool hook_ran =
      ::ostrel::testing::wait_until([&] { return fs::exists(tmp.path / "hook.env"); }, std::chrono::seconds(60));
  if (hook_ran) {
    std::string env = slurp(tmp.path / "hook.env");
    EXPECT_NE(env.find("GIT_INDEX_FILE="), std::string::npos) << env;  // what git itself needs stays
    // Searches for the part after '=', so a secret handed on under another variable name would be
    // found too.
    for (const auto& s : secrets) EXPECT_EQ(env.find(s.substr(s.find('=') + 1)), std::string::npos) << s;
    EXPECT_EQ(env.find(kToken), std::string::npos);
    ::kill(svc->proc->pid, SIGKILL);
  }
  // SIGKILL cannot be caught, so the service had no chance to stop its children itself; they have
  // to end all the same.
  commit.join();
  ASSERT_TRUE(hook_ran) << slurp(svc->log);
  EXPECT_FALSE(commit_status.ok());
  // Lives outside the lambda so that the last scan can be printed when the wait runs out.
  std::vector<std::string> left;
  EXPECT_TRUE(::ostrel::testing::wait_until(
      [&] {
        // The temporary folder is part of the OSTREL_RUN_DIR value given to the service, so
        // children that inherit that variable are found by it as well.
        left = processes_naming(tmp.path.string());
        return left.empty();
      },
      std::chrono::seconds(60)))
      << ::testing::PrintToString(left);
}

}  // namespace
