// The real ostrel-gateway program with supervised backends in a temporary run directory, driven
// through its Unix socket.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <fstream>
#include <thread>

#include "support/harness.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/text.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/foreign_listener.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::gateway::test {
namespace {

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;

// A variable that is unset and one that is set to nothing both come back as "", so callers test
// with empty() alone and no std::string is built from a null pointer.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The kernel ends each argument in cmdline with a NUL byte, so reading up to the first one gives
// the program as it was invoked. That is the name the caller passed, not the file a symbolic link
// leads to, which is how six links to one fake program can be told apart. A process that is gone
// or a zombie gives an empty name, which matches no backend.
std::string argv0(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(in, first, '\0');
  return std::filesystem::path(first).filename().string();
}

// Where the stack's backends listen. By default on the private sockets of the stack's own run
// directory, as a person's session does: a loopback port chosen ahead of the start can be taken
// by any other program in the meantime. Only a test of the loopback addresses themselves names
// ports, and keeps the time between choosing and starting short.
enum class Addressing { private_sockets, loopback_ports };

// A gateway whose six backends are the fake backend program unless `real` names a program for
// one of them, found through PATH.
struct Stack {
  // Declared first because the paths below are built from it, and destroyed last, so the folder
  // outlives the gateway process that writes its log and its socket there.
  TempDir dir;
  std::filesystem::path run_dir = dir.path / "run";
  // Worked out once, at construction: a test that moves run_dir afterwards must set this path too,
  // or it would look for the socket in the old place.
  std::filesystem::path socket = run_dir / "gateway.sock";
  // Filled for loopback_ports alone. With private sockets it stays empty, and a loop that checks
  // whether these ports are closed would then pass without looking at anything, so tests that
  // watch ports have to ask for that addressing.
  std::map<std::string, int> ports;
  // Handed over by start(), so a test changes entries between constructing the Stack and starting
  // it.
  Env env;
  // Null until start(). The log and the paths can be used before that, but backend_pid()
  // dereferences this pointer.
  std::unique_ptr<Process> gateway;

  // Prepares folders, links, ports and environment but starts nothing, which leaves room to plant
  // files or change env before start().
  explicit Stack(const std::map<std::string, std::string>& real = {},
                 Addressing addressing = Addressing::private_sockets) {
    std::filesystem::create_directories(dir.path / "bin");
    for (const char* name : {"ostrel-git-core", "ostrel-diff-engine", "ostrel-indexer", "ostrel-search", "ostrel-cred",
                             "ostrel-ai-engine"}) {
      std::string target = env_or_empty("OSTREL_FAKE_BACKEND_BIN");
      // A name missing from `real` keeps the fake program, so one test can mix a real git service
      // with five fakes.
      if (auto it = real.find(name); it != real.end()) target = it->second;
      // The link carries the backend's name whatever it points at, so a lookup through PATH finds
      // the chosen program under the name the gateway expects.
      std::filesystem::create_symlink(target, dir.path / "bin" / name);
      if (addressing != Addressing::loopback_ports) continue;
      int port;
      // Draws again until the port differs from those already given out. If the second backend
      // drew 40001 after the first had got 40001, any_of would find it in the map and the loop
      // would go round. The new port is stored after the loop, so it is never compared with
      // itself.
      do port = ::ostrel::testing::free_loopback_port();  // a port just released can be handed out again
      while (std::any_of(ports.begin(), ports.end(), [&](const auto& kv) { return kv.second == port; }));
      ports[name] = port;
    }
    // No value means that the variable names no address, which leaves the backend on the private
    // sockets.
    auto addr = [&](const char* name) -> std::optional<std::string> {
      if (addressing != Addressing::loopback_ports) return std::nullopt;
      return "127.0.0.1:" + std::to_string(ports[name]);
    };
    auto url = [&](const char* name) -> std::optional<std::string> {
      auto a = addr(name);
      return a ? std::optional<std::string>("http://" + *a) : std::nullopt;
    };
    // The temporary bin folder leads PATH, so its links win over installed programs of the same
    // names. Three backends have a pair of variables, one in URL form and one as plain host and
    // port; both halves must carry the same port, or caller and listener would miss each other.
    // HOME points into the temporary folder to keep the run away from the user's own files.
    env = Env{
        {"PATH", (dir.path / "bin").string() + ":" + env_or_empty("PATH")},
        {"HOME", dir.path.string()},
        {"OSTREL_RUN_DIR", run_dir.string()},
        {"OSTREL_SERVICE_TOKEN", std::nullopt},
        {"OSTREL_SKIP_SUPERVISOR", std::nullopt},
        {"OSTREL_DISABLE_MCP_HANDSHAKE", ""},
        {"OSTREL_REPO_ADDR", url("ostrel-git-core")},
        {"OSTREL_GIT_CORE_ADDR", addr("ostrel-git-core")},
        {"OSTREL_DIFF_ADDR", url("ostrel-diff-engine")},
        {"OSTREL_DIFF_ENGINE_ADDR", addr("ostrel-diff-engine")},
        {"OSTREL_INDEXER_ADDR", addr("ostrel-indexer")},
        {"OSTREL_SEARCH_ADDR", addr("ostrel-search")},
        {"OSTREL_CRED_ADDR", addr("ostrel-cred")},
        {"OSTREL_AI_ADDR", url("ostrel-ai-engine")},
        {"OSTREL_AI_ENGINE_ADDR", addr("ostrel-ai-engine")},
    };
  }

  void start() {
    gateway = std::make_unique<Process>(std::vector<std::string>{env_or_empty("OSTREL_GATEWAY_BIN")}, env,
                                        dir.path / "gateway.log");
  }

  // A log that cannot be read counts as empty, so this can be streamed into a failure message at
  // any moment.
  std::string log() const { return read_file(dir.path / "gateway.log").value_or(""); }

  std::shared_ptr<grpc::Channel> channel() const { return make_unix_channel(socket); }

  // A failed call becomes a reply whose ok() is still false and which carries one warning, "no
  // answer". Callers can therefore poll this without handling a status, and the deadline keeps one
  // unanswered call from using up the whole wait.
  v1::HealthInfo health() const {
    auto stub = v1::SystemService::NewStub(channel());
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + 5s);
    v1::HealthInfo h;
    if (!stub->Health(&ctx, v1::Empty(), &h).ok()) h.add_warnings("no answer");
    return h;
  }

  // The socket file is looked for first, so no call is made before there is something to connect
  // to. Warnings are not considered: a gateway that has restarted a backend counts as healthy
  // again while it still reports that restart.
  bool wait_healthy() {
    return wait_until([&] { return std::filesystem::exists(socket) && health().ok(); }, 60s);
  }

  // Looks at the gateway's current children, so the answer changes when a backend is restarted.
  // Callers must check for -1 before signalling, because kill() with -1 addresses every process
  // the caller may signal.
  pid_t backend_pid(const std::string& name) const {
    for (pid_t pid : child_pids(gateway->pid()))
      if (argv0(pid) == name) return pid;
    return -1;
  }
};

// Writes *out even when the call fails, from a reply that was never filled in, so the number means
// something only when the returned status is ok. `out` must not be null.
grpc::Status repo_epoch(const std::shared_ptr<grpc::Channel>& ch, int64_t* out) {
  auto stub = v1::RepositoryService::NewStub(ch);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + 5s);
  v1::GetRepoEpochResponse r;
  grpc::Status st = stub->GetRepoEpoch(&ctx, v1::GetRepoEpochRequest(), &r);
  *out = r.timestamp();
  return st;
}

TEST(GatewayProcess, StartsTheBackendsAndServesEveryServiceOnTheSocket) {
  Stack s;
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  EXPECT_EQ(s.health().warnings_size(), 0);
  // One child for each of the six links that Stack made.
  EXPECT_EQ(child_pids(s.gateway->pid()).size(), 6u);
  struct stat st;
  ASSERT_EQ(::stat(s.socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  auto system = v1::SystemService::NewStub(s.channel());
  // Each call in these tests gets a ClientContext of its own, since gRPC does not allow one to be
  // used for a second call.
  grpc::ClientContext vctx;
  v1::VersionInfo v;
  ASSERT_TRUE(system->Version(&vctx, v1::Empty(), &v).ok());
  EXPECT_EQ(v.version(), "0.1.0");

  // Starts at 0, the value an unfilled reply would leave as well, so the 42 below can only have
  // come from an answer.
  int64_t epoch = 0;
  ASSERT_TRUE(repo_epoch(s.channel(), &epoch).ok());
  EXPECT_EQ(epoch, 42);

  auto stub = v1::RepositoryService::NewStub(s.channel());
  grpc::ClientContext sctx;
  v1::StatusRequest req;
  req.mutable_repo_id()->set_value("r9");
  auto reader = stub->GetStatus(&sctx, req);
  v1::StatusUpdate u;
  int n = 0;
  // Read() returns false once the stream has ended, and only then does Finish() give the final
  // status. The loop relies on the backend ending the stream after its updates; the count then
  // shows that none was lost or repeated on the way.
  while (reader->Read(&u)) {
    EXPECT_EQ(u.repo_id().value(), "r9");
    ++n;
  }
  EXPECT_TRUE(reader->Finish().ok());
  EXPECT_EQ(n, 2);

  // The gateway answers the pull-request service itself, from the sample data until a forge is set up.
  auto pr = v1::PullRequestService::NewStub(s.channel());
  grpc::ClientContext pctx;
  v1::ListRequest list;
  list.mutable_repo_id()->set_value("demo-repo");
  v1::ListResponse prs;
  ASSERT_TRUE(pr->List(&pctx, list, &prs).ok());
  EXPECT_EQ(prs.items_size(), 3);
  // The telemetry file lands in the run directory that OSTREL_RUN_DIR names.
  grpc::ClientContext tctx;
  v1::TelemetryRequest on;
  on.set_enabled(true);
  v1::OperationProgress p;
  ASSERT_TRUE(system->SetTelemetry(&tctx, on, &p).ok());
  // Compared byte for byte: the two-space indent and the missing newline at the end are part of
  // what is checked.
  EXPECT_EQ(read_file(s.run_dir / "telemetry.json").value_or(""), "{\n  \"enabled\": true\n}");
}

TEST(GatewayProcess, KilledBackendIsRestartedAndCallsSucceedAgain) {
  Stack s;
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  // Kept so that the process found after the restart can be compared with the one that was killed.
  pid_t git_core = s.backend_pid("ostrel-git-core");
  ASSERT_GT(git_core, 0);
  ::kill(git_core, SIGKILL);
  // During the 1 s pause health reports the backend and why it is gone.
  ASSERT_TRUE(wait_until(
      [&] {
        // One reply is taken and all three conditions are tested on it; asking anew for each could
        // mix the states before and after the restart.
        auto h = s.health();
        return !h.ok() && h.warnings_size() == 1 &&
               h.warnings(0) == "ostrel-git-core unavailable: exit status signal: 9 (SIGKILL)";
      },
      5s))
      << s.log();
  int64_t epoch = 0;
  // Asked as soon as the outage has been seen, while the backend is still away: the caller must
  // get an error, not an old answer.
  EXPECT_FALSE(repo_epoch(s.channel(), &epoch).ok());
  // Passes although a warning is still present, because wait_healthy() looks at ok() alone; the
  // warning is checked next.
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  auto h = s.health();
  ASSERT_EQ(h.warnings_size(), 1);
  EXPECT_EQ(h.warnings(0), "ostrel-git-core restarted 1 time(s)");
  EXPECT_NE(s.backend_pid("ostrel-git-core"), git_core);
  // Polled, not asked once: a gRPC channel that has lost its peer waits out a backoff before it
  // connects again, so calls can fail for a moment after the new process is up.
  EXPECT_TRUE(wait_until([&] { return repo_epoch(s.channel(), &epoch).ok(); }, 15s)) << s.log();
  EXPECT_EQ(epoch, 42);
}

TEST(GatewayProcess, KilledGatewayLeavesNoBackendRunning) {
  // Loopback ports, not private sockets, so that the wait at the end has ports to probe.
  Stack s({}, Addressing::loopback_ports);
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  // Collected before the kill. Once the gateway is dead its children belong to another parent and
  // can no longer be found through its pid.
  std::vector<pid_t> backends = child_pids(s.gateway->pid());
  ASSERT_EQ(backends.size(), 6u);
  ::kill(s.gateway->pid(), SIGKILL);
  // Reaps the killed gateway, so the wait below starts when it has really ended.
  s.gateway->wait();
  // A dying multi-threaded process shows as a zombie before its last thread has closed its
  // sockets, so the ports are watched as well.
  EXPECT_TRUE(wait_until(
      [&] {
        // True only when no backend is alive and no port answers; a single survivor sends the
        // whole check round again until the time is up.
        for (pid_t pid : backends)
          if (process_alive(pid)) return false;
        for (const auto& [name, port] : s.ports)
          if (::ostrel::testing::loopback_port_open(port)) return false;
        return true;
      },
      10s));
}

TEST(GatewayProcess, StartUpFailuresEndTheGatewayAndItsBackends) {
  // `overrides` is laid over the Stack's environment, and `error` is a piece of text that must
  // occur somewhere in the log. The socket case gives just the start of its message, since what
  // follows the colon is not fixed here.
  struct Case {
    const char* name;
    Env overrides;
    bool socket_is_directory;
    std::string error;
  };
  std::vector<Case> cases = {
      {"empty backend address", {{"OSTREL_REPO_ADDR", ""}}, false, "Error: invalid endpoint URI: empty string\n"},
      {"directory at the socket path", {}, true, "Error: binding gateway UDS: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Stack for each case gives it its own folder, ports and log, so nothing left by one
    // case can decide the next.
    Stack s({}, Addressing::loopback_ports);
    for (const auto& [k, v] : c.overrides) s.env[k] = v;
    // A directory already at the socket's path makes the bind fail. The call creates the run
    // directory above it too.
    if (c.socket_is_directory) std::filesystem::create_directories(s.socket);
    s.start();
    int status = s.gateway->wait();
    // WEXITSTATUS has a meaning only for a process that exited by itself, so death by a signal
    // must be ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string log = s.log();
    EXPECT_NE(log.find(c.error), std::string::npos) << log;
    // The exit status tells of the gateway alone; closed ports show that any backend it had
    // started is gone as well.
    EXPECT_TRUE(wait_until(
        [&] {
          for (const auto& [name, port] : s.ports)
            if (::ostrel::testing::loopback_port_open(port)) return false;
          return true;
        },
        10s));
  }
}

// A run directory that another user made first (a shared /tmp), or a link to one, is never used:
// the gateway stops at start with the folder and the reason, before it reads a token, makes a
// socket there or starts a backend. Handing a folder to another user needs root, as CI runs.
TEST(GatewayProcess, RefusesARunDirectoryThatIsNotItsUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  // Differs from uid 0, which the line above has just required of this process, so whatever is
  // given to it belongs to someone else.
  constexpr uid_t kOtherUser = 65534;
  struct Case {
    const char* name;
    // Both are functions of the Stack because the paths lie in a temporary folder that differs for
    // each case. `plant` returns void since the ASSERT_ macros it uses can return only from a void
    // function.
    std::function<void(const Stack&)> plant;
    std::function<std::string(const Stack&)> error;
  };
  const std::vector<Case> cases = {
      {"another user's open folder",
       [](const Stack& s) {
         // The mode is set by chmod after creation because the umask would otherwise take bits
         // away from 0777. The folder is wide open as well as foreign, and the expected message
         // names the owner.
         std::filesystem::create_directories(s.run_dir);
         ::chmod(s.run_dir.c_str(), 0777);
         ASSERT_EQ(::chown(s.run_dir.c_str(), kOtherUser, kOtherUser), 0);
       },
       [](const Stack& s) { return "Error: run directory " + s.run_dir.string() + " is owned by another user\n"; }},
      {"a link to another user's folder",
       [](const Stack& s) {
         const auto theirs = s.dir.path / "theirs";
         std::filesystem::create_directories(theirs / "services");
         ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
         // The link itself is made by this process, and only the folder behind it is foreign. The
         // expected message names the link, so the path must be judged before it is followed.
         std::filesystem::create_directory_symlink(theirs, s.run_dir);
       },
       [](const Stack& s) { return "Error: run directory " + s.run_dir.string() + " is a symbolic link\n"; }},
      {"a token planted by another user",
       [](const Stack& s) {
         // Run directory and security folder both belong to this process with mode 0700, so the
         // one thing wrong is the owner of the token file, and the refusal has to come from the
         // check of that file.
         std::filesystem::create_directories(s.run_dir / "security");
         ::chmod(s.run_dir.c_str(), 0700);
         ::chmod((s.run_dir / "security").c_str(), 0700);
         // The unnamed stream closes at the end of the statement, so the content is on disk before
         // mode and owner are changed.
         std::ofstream(s.run_dir / "security" / "service_token") << "planted";
         ::chmod((s.run_dir / "security" / "service_token").c_str(), 0600);
         ASSERT_EQ(::chown((s.run_dir / "security" / "service_token").c_str(), kOtherUser, kOtherUser), 0);
       },
       [](const Stack& s) {
         return "Error: service token file " + (s.run_dir / "security" / "service_token").string() +
                " is owned by another user\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stack s;
    // Must come before start(): the gateway has to meet the folder already in this state.
    c.plant(s);
    s.start();
    const int status = s.gateway->wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = s.log();
    EXPECT_NE(log.find(c.error(s)), std::string::npos) << log;
    // Nothing was made in the refused folder: no socket, no lock, no backend's socket.
    for (const char* name : {"gateway.sock", "gateway.lock", "services/git-core.sock"})
      EXPECT_FALSE(std::filesystem::exists(s.run_dir / name)) << name;
    // One check serves all three cases. Where a token was planted it must be unchanged; where
    // there was none, a missing file counts as "planted" and passes, while a token written by the
    // gateway would differ and fail.
    EXPECT_EQ(read_file(s.run_dir / "security" / "service_token").value_or("planted"), "planted");
  }
}

// One gateway per run directory: a second one on the same folder stops, naming the folder and
// the running gateway's process, before it touches a socket or starts a backend; the first keeps
// its socket and its backends and stays reachable.
TEST(GatewayProcess, SecondGatewayOnTheSameRunDirectoryLeavesTheFirstAlone) {
  Stack s;
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  struct stat before {};
  // lstat describes the entry at this path itself. Its inode is compared once the second gateway
  // has ended.
  ASSERT_EQ(::lstat(s.socket.c_str(), &before), 0);
  std::set<pid_t> backends;
  // The set is taken only when all six backends are there; one that appeared later would look like
  // a change caused by the second gateway.
  ASSERT_TRUE(wait_until([&] { return child_pids(s.gateway->pid()).size() >= 6; }, 30s)) << s.log();
  for (pid_t pid : child_pids(s.gateway->pid())) backends.insert(pid);

  // Takes the same environment, hence the same run directory, but a log of its own, so the message
  // looked for below can only be the second gateway's.
  Process second({env_or_empty("OSTREL_GATEWAY_BIN")}, s.env, s.dir.path / "second.log");
  const int status = second.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string log = read_file(s.dir.path / "second.log").value_or("");
  EXPECT_NE(log.find("Error: another gateway (process " + std::to_string(s.gateway->pid()) +
                     ") is running on run directory " + s.run_dir.string() + "\n"),
            std::string::npos)
      << log;

  struct stat after {};
  ASSERT_EQ(::lstat(s.socket.c_str(), &after), 0);
  // A socket that is removed and bound again is a new file, so an unchanged inode shows that the
  // first one was left in place.
  EXPECT_EQ(after.st_ino, before.st_ino) << "the first gateway's socket was replaced";
  EXPECT_TRUE(s.health().ok());
  int64_t epoch = 0;
  EXPECT_TRUE(repo_epoch(s.channel(), &epoch).ok()) << "the first gateway's backends are still its own";
  std::set<pid_t> now;
  for (pid_t pid : child_pids(s.gateway->pid())) now.insert(pid);
  // Equal sets mean that no backend was lost, added or restarted, since a restart would bring a
  // new pid.
  EXPECT_EQ(now, backends);
}

// A repository with one commit ("first") and a modified file "a.txt".
std::filesystem::path make_repo(const TempDir& dir) {
  auto repo = dir.path / "repo";
  std::filesystem::create_directories(repo);
  git(repo, {"init", "-q", "-b", "main"});
  std::ofstream(repo / "a.txt") << "one\n";
  git(repo, {"add", "a.txt"});
  git(repo, {"commit", "-q", "-m", "first"});
  // Written after the commit and not added, so git sees exactly one change, unstaged: "one" in the
  // commit, "two" in the working tree.
  std::ofstream(repo / "a.txt") << "two\n";
  return repo;
}

bool real_git_core_available() {
  std::string bin = env_or_empty("OSTREL_GIT_CORE_BIN");
  return !bin.empty() && std::filesystem::exists(bin);
}

TEST(GatewayProcess, RealGitCoreOpenStatusStageHistory) {
  if (!real_git_core_available()) GTEST_SKIP() << "ostrel-git-core is not built";
  Stack s({{"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")}});
  // Lies inside the Stack's temporary folder and is ready before the gateway starts.
  auto repo_dir = make_repo(s.dir);
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  auto stub = v1::RepositoryService::NewStub(s.channel());

  grpc::ClientContext octx;
  v1::OpenRepoRequest open;
  open.set_path(repo_dir.string());
  v1::OpenRepoResponse opened;
  grpc::Status st = stub->OpenRepo(&octx, open, &opened);
  ASSERT_TRUE(st.ok()) << st.error_message() << s.log();
  ASSERT_FALSE(opened.repo_id().value().empty());

  {
    grpc::ClientContext ctx;
    v1::StatusRequest req;
    *req.mutable_repo_id() = opened.repo_id();
    auto reader = stub->GetStatus(&ctx, req);
    v1::StatusUpdate u;
    // Only the first update is needed. The stream is not expected to end by itself, so the test
    // cancels it below.
    ASSERT_TRUE(reader->Read(&u));
    ASSERT_EQ(u.changes_size(), 1);
    EXPECT_EQ(u.changes(0).path().raw(), "a.txt");
    EXPECT_FALSE(u.changes(0).staged());
    // Cancelling does not discard updates that are already on their way, so the rest is read until
    // Read() returns false, and then Finish() can report. CANCELLED proves that the stream was
    // still open when the test ended it.
    ctx.TryCancel();
    while (reader->Read(&u)) {}
    EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
  }

  grpc::ClientContext sctx;
  v1::StageRequest stage;
  *stage.mutable_repo_id() = opened.repo_id();
  stage.add_paths("a.txt");
  v1::StageResponse staged;
  st = stub->GitStage(&sctx, stage, &staged);
  ASSERT_TRUE(st.ok()) << st.error_message();

  grpc::ClientContext snap_ctx;
  v1::StatusRequest snap_req;
  *snap_req.mutable_repo_id() = opened.repo_id();
  v1::StatusUpdate snap;
  ASSERT_TRUE(stub->GetStatusSnapshot(&snap_ctx, snap_req, &snap).ok());
  // Any matching entry is enough, so a path listed more than once, or among others, does not upset
  // the check.
  bool staged_seen = false;
  for (const auto& c : snap.changes()) staged_seen |= c.path().raw() == "a.txt" && c.staged();
  EXPECT_TRUE(staged_seen) << snap.DebugString();

  grpc::ClientContext hctx;
  v1::HistoryRequest hist;
  *hist.mutable_repo_id() = opened.repo_id();
  // Above the single commit in the repository, so the limit cannot be what makes the list one
  // entry long.
  hist.set_limit(10);
  auto reader = stub->GetHistory(&hctx, hist);
  std::vector<std::string> summaries;
  v1::HistoryEntry e;
  while (reader->Read(&e)) summaries.push_back(e.summary());
  EXPECT_TRUE(reader->Finish().ok());
  EXPECT_EQ(summaries, std::vector<std::string>{"first"});

  // The same through the independent client.
  const std::string js_dir = env_or_empty("OSTREL_GATEWAY_JS_DIR");
  // Without the npm packages the test ends here as passed, not skipped, because the part above has
  // already been checked.
  if (!std::filesystem::exists(std::filesystem::path(js_dir) / "node_modules" / "@grpc" / "grpc-js")) return;
  // Takes a.txt out of the index again, so the second client meets the same state as the first:
  // one modified, unstaged file.
  git(repo_dir, {"reset", "-q"});
  TempDir out;
  Process node({"/usr/bin/node", js_dir + "/client.mjs", s.socket.string(), env_or_empty("OSTREL_PROTO_FILE"),
                repo_dir.string()},
               {}, out.path / "node.log");
  int status = node.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(out.path / "node.log").value_or("");
}

TEST(GatewayProcess, IndependentClientDrivesTheSocket) {
  const std::string js_dir = env_or_empty("OSTREL_GATEWAY_JS_DIR");
  // Looks for the installed package, not just the script's folder, because the script cannot run
  // without it.
  if (!std::filesystem::exists(std::filesystem::path(js_dir) / "node_modules" / "@grpc" / "grpc-js"))
    GTEST_SKIP() << "npm packages not installed in " << js_dir << " (scripts/setup.sh runs npm ci)";
  Stack s;
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();
  TempDir out;
  Process node({"/usr/bin/node", js_dir + "/client.mjs", s.socket.string(), env_or_empty("OSTREL_PROTO_FILE")}, {},
               out.path / "node.log");
  int status = node.wait();
  std::string output = read_file(out.path / "node.log").value_or("");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

// A built backend program beside the git service's build folder (build/core/<folder>/<program>).
std::string built_program(const std::string& folder, const std::string& program) {
  // Goes up two levels and down again: build/core/x/ostrel-git-core leads to build/core, then to
  // build/core/indexer/ostrel-indexer. An empty result stands for an unset variable or a missing
  // file, and the caller skips in both cases.
  std::filesystem::path git_core = env_or_empty("OSTREL_GIT_CORE_BIN");
  if (git_core.empty()) return {};
  auto p = git_core.parent_path().parent_path() / folder / program;
  return std::filesystem::exists(p) ? p.string() : std::string();
}

// The standard output of git in `repo` with the fixture's settings.
std::string git_out(const std::filesystem::path& repo, const std::vector<std::string>& args) {
  ProcessRun run;
  run.argv = {"git", "-C", repo.string()};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  auto env = environment_map();
  // Shuts out the settings of the user and of the machine, so that the output compared in the
  // tests does not depend on where they run.
  env["GIT_CONFIG_GLOBAL"] = "/dev/null";
  env["GIT_CONFIG_NOSYSTEM"] = "1";
  run.env = environment_entries(env);
  ProcessResult r = run_process(run);
  // EXPECT, not ASSERT: the function returns a string, and ASSERT can return only from a void
  // function. After a failure the output so far is still handed back.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// Drops order, duplicates and blank lines, so two listings are equal when they hold the same paths
// in whatever order.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

// A commit of 100,001 changed files read by the independent client at its default 4 MiB message
// limit: no reply outgrows it, and the windows together are git's numstat of the commit.
TEST(GatewayProcess, HugeCommitDetailsReachAStockClientWhole) {
  const std::string js_dir = env_or_empty("OSTREL_GATEWAY_JS_DIR");
  if (!std::filesystem::exists(std::filesystem::path(js_dir) / "node_modules" / "@grpc" / "grpc-js"))
    GTEST_SKIP() << "npm packages not installed in " << js_dir << " (scripts/setup.sh runs npm ci)";
  Stack s({{"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")}});
  auto repo = s.dir.path / "huge";
  std::filesystem::create_directories(repo);
  git(repo, {"init", "-q", "-b", "main"});
  // Every file of a wide tree edited, and one added: 100,001 changed files.
  constexpr int kFiles = 100000;
  std::string stream;
  // Round 0 writes the first commit and round 1 rewrites every file on top of it, which makes each
  // of them a change in the second commit.
  for (int round = 0; round < 2; ++round) {
    // "data 5" is the length in bytes of "huge\n"; a different message needs a different number,
    // or git would misread everything after it. Fixed times keep the commits the same on every
    // run, the second one second later.
    stream += "commit refs/heads/main\nmark :" + std::to_string(round + 1) + "\ncommitter c <c@c> " +
              std::to_string(1000000000 + round) + " +0000\ndata 5\nhuge\n";
    // Names the first commit as parent by its mark. In this format the line belongs after the
    // message and before the file lines.
    if (round == 1) stream += "from :1\n";
    // Spreads the files over 100 folders of 1,000 each: file 12345 becomes d45/f12345.c.
    for (int i = 0; i < kFiles; ++i) {
      std::string body = "line " + std::to_string(i) + "\n" + (round ? "edited\nadded\n" : "kept\n");
      stream += "M 644 inline d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".c\ndata " +
                std::to_string(body.size()) + "\n" + body + "\n";
    }
    // The one added file, which brings the count from 100,000 to 100,001.
    if (round == 1) stream += "M 644 inline extra/new.txt\ndata 4\nnew\n\n";
  }
  {
    ProcessRun run;
    // One process reads the whole stream, where adding files by command would take far longer. It
    // writes objects and the branch but no working tree, which is enough because only commits are
    // compared here.
    run.argv = {"git", "-C", repo.string(), "fast-import", "--quiet"};
    run.input = stream;
    ASSERT_EQ(run_process(run).exit_code, 0);
  }
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();

  TempDir out;
  Process node({"/usr/bin/node", js_dir + "/commit_pages.mjs", s.socket.string(), env_or_empty("OSTREL_PROTO_FILE"),
                repo.string(), "main"},
               {}, out.path / "node.log");
  int status = node.wait();
  std::string output = read_file(out.path / "node.log").value_or("");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output.substr(0, 4000) << s.log();
  // The result is looked for from the end, so anything the program printed earlier is passed over.
  // Parsing with exceptions off gives a discarded value for broken JSON, and the next line turns
  // that into a failure with the output shown.
  nlohmann::json got = nlohmann::json::parse(output.substr(output.rfind("{\"replies\"")), nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << output.substr(0, 4000);
  EXPECT_EQ(got["total"], kFiles + 1);
  EXPECT_GT(got["replies"].size(), 1u) << "the list came in more than one window";
  for (const auto& r : got["replies"]) EXPECT_EQ(r["message"], "huge\n");
  // Compares the two commits' trees down to single files. Without rename detection each path keeps
  // a line of its own, so the number of lines equals the number of changed files.
  std::istringstream numstat(git_out(repo, {"diff-tree", "-r", "--no-renames", "--numstat", "main~1", "main"}));
  std::vector<std::string> expected, answered;
  for (std::string line; std::getline(numstat, line);) expected.push_back(line);
  for (const auto& line : got["lines"]) answered.push_back(line.get<std::string>());
  // The counts are compared by themselves first, so a lost or repeated line shows as two numbers;
  // the check after it covers content and order.
  EXPECT_EQ(answered.size(), expected.size());
  EXPECT_TRUE(answered == expected) << "the windows in order are git's numstat";
}

// The real indexer, search and AI services under the real gateway, driven by the independent
// client: git's status snapshot points the indexer at the repository, whose listing then matches
// git's; search finds what git lists; a commit message comes from a loopback provider.
TEST(GatewayProcess, RealIndexerSearchAndAiThroughTheSocket) {
  const std::string js_dir = env_or_empty("OSTREL_GATEWAY_JS_DIR");
  if (!std::filesystem::exists(std::filesystem::path(js_dir) / "node_modules" / "@grpc" / "grpc-js"))
    GTEST_SKIP() << "npm packages not installed in " << js_dir << " (scripts/setup.sh runs npm ci)";
  std::map<std::string, std::string> real = {{"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")},
                                             {"ostrel-indexer", built_program("indexer", "ostrel-indexer")},
                                             {"ostrel-search", built_program("search", "ostrel-search")},
                                             {"ostrel-cred", built_program("cred", "ostrel-cred")},
                                             {"ostrel-ai-engine", built_program("ai-engine", "ostrel-ai-engine")}};
  // built_program() and an unset variable both leave an empty path, so one test covers every
  // program and the skip names the one that is missing.
  for (const auto& [name, path] : real)
    if (path.empty()) GTEST_SKIP() << name << " is not built";

  httplib::Server provider;
  // Guards `chats`: the handler runs on the server's threads while the test reads the list on its
  // own.
  std::mutex mu;
  std::vector<std::pair<std::string, nlohmann::json>> chats;
  provider.Post("/v1/chat/completions", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    chats.emplace_back(req.path, nlohmann::json::parse(req.body, nullptr, false));
    res.set_content(R"({"choices":[{"message":{"role":"assistant","content":"Add the widget"}}]})", "application/json");
  });
  // Binding before the thread starts makes the port known here, and no other program can take it
  // in between.
  int provider_port = provider.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { provider.listen_after_bind(); });
  // A failed ASSERT or a skip returns from the middle of the test, and destroying a thread that is
  // still joinable ends the whole program. This guard stops the server and joins on every way out.
  // It is declared after both objects it refers to, so it is destroyed before them.
  struct Stop {
    httplib::Server& s;
    std::thread& t;
    ~Stop() {
      s.stop();
      t.join();
    }
  } stop{provider, serving};

  // Declared after the provider's guard and so destroyed first: the backends are gone before the
  // provider stops.
  Stack s(real, Addressing::loopback_ports);
  // These three variables are each read by the service as its listen address and by its callers
  // (the gateway, the git service's probe, the AI engine) as a URL: the URL form serves both.
  for (const char* name : {"ostrel-indexer", "ostrel-search", "ostrel-cred"}) {
    std::string var = std::string(name) == "ostrel-indexer"  ? "OSTREL_INDEXER_ADDR"
                      : std::string(name) == "ostrel-search" ? "OSTREL_SEARCH_ADDR"
                                                             : "OSTREL_CRED_ADDR";
    // Replaces the plain host and port that the constructor stored, keeping the same port.
    s.env[var] = "http://127.0.0.1:" + std::to_string(s.ports[name]);
  }
  auto repo = make_repo(s.dir);
  std::filesystem::create_directories(repo / "src" / "ignored");
  // Ignores the folder made above. The widget.o in it matches the search word by name, so it would
  // turn up in the results if ignored files were not left out.
  std::ofstream(repo / ".gitignore") << "ignored/\n";
  std::ofstream(repo / "src" / "Widget.txt") << "w\n";
  std::ofstream(repo / "src" / "ignored" / "widget.o") << "o\n";
  // Takes in the change to a.txt that make_repo() left behind, so the working tree is clean after
  // this commit.
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "Add widget"});
  git(repo, {"branch", "widget-work"});
  // Made after the commit and never added, so it stands for the untracked files.
  std::ofstream(repo / "untracked-widget.md") << "u\n";
  s.start();
  ASSERT_TRUE(s.wait_healthy()) << s.log();

  TempDir out;
  Process node({"/usr/bin/node", js_dir + "/backends.mjs", s.socket.string(), env_or_empty("OSTREL_PROTO_FILE"),
                repo.string(), "http://127.0.0.1:" + std::to_string(provider_port)},
               {}, out.path / "node.log");
  int status = node.wait();
  std::string output = read_file(out.path / "node.log").value_or("");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << s.log();
  nlohmann::json got = nlohmann::json::parse(output.substr(output.rfind("{\"repo_id\"")), nullptr, false);
  ASSERT_FALSE(got.is_discarded()) << output;

  // The listing, less the repository's own folder, is what git calls tracked or untracked.
  EXPECT_EQ(got["snapshot_repo_id"], got["repo_id"]);
  std::set<std::string> listed;
  for (const auto& p : got["snapshot_paths"]) {
    std::string path = p.get<std::string>();
    // The slash in ".git/" matters: it removes the folder and everything below it but keeps
    // .gitignore, which git lists as a tracked file.
    if (path != ".git" && path.rfind(".git/", 0) != 0) listed.insert(path);
  }
  // Tracked and untracked files, less the ignored ones: here .gitignore, a.txt, src/Widget.txt and
  // untracked-widget.md.
  auto git_listed = lines_of(git_out(repo, {"ls-files", "-co", "--exclude-standard"}));
  if (got["probed"] == true) {
    // A probe file's change batch may have replaced the full listing: it still holds only what git lists.
    for (const auto& path : listed) EXPECT_TRUE(git_listed.count(path)) << path;
  } else {
    EXPECT_EQ(listed, git_listed);
  }

  // Search: every file git lists (tracked or untracked, not ignored) whose path names a widget,
  // the commit and the branch.
  std::set<nlohmann::json> expected;
  for (const auto& path : lines_of(git_out(repo, {"ls-files", "-co", "--exclude-standard"}))) {
    std::string lower = path;
    // tolower() is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Braces around two plain strings make a JSON array, such as ["file","src/Widget.txt"], the
    // form in which the hits are compared below. The capital W is found because the lowered copy
    // is searched, while the path is kept as git wrote it.
    if (lower.find("widget") != std::string::npos) expected.insert(nlohmann::json{"file", path});
  }
  EXPECT_EQ(expected.size(), 2u);  // src/ignored/widget.o is ignored
  std::string head = git_out(repo, {"rev-parse", "HEAD"});
  // git ends the hash with a newline, which would keep it from ever equalling the one in the
  // search result.
  head.pop_back();
  expected.insert(nlohmann::json{"commit", head, "Add widget"});
  // Full names such as refs/heads/widget-work; main does not contain the word and is left out.
  for (const auto& ref : lines_of(git_out(repo, {"for-each-ref", "--format=%(refname)"})))
    if (ref.find("widget") != std::string::npos) expected.insert(nlohmann::json{"ref", ref, false});
  // As a set, because the order of the hits is not part of what is checked.
  std::set<nlohmann::json> hits(got["search"].begin(), got["search"].end());
  EXPECT_EQ(hits, expected) << got["search"].dump();
  EXPECT_EQ(got["unknown_repo"], "repository not opened in this session");

  EXPECT_EQ(got["commit_message"], "Add the widget");
  // The provider is still running here, so the list is read under the same lock that its handler
  // takes.
  std::lock_guard lock(mu);
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].second["model"], "tiny");
  EXPECT_NE(chats[0].second.dump().find("+ widget"), std::string::npos) << chats[0].second.dump();
}

// A configured git-core address taken first by another user: the gateway never connects there, so
// no request and no token reaches that user, and its log names the address.
TEST(GatewayProcess, AConfiguredBackendAddressHeldByAnotherUserIsNeverConnectedTo) {
  if (!ostrel::testing::ForeignListener::possible()) GTEST_SKIP() << "needs root to take a second uid";
  Stack s({}, Addressing::loopback_ports);
  const int port = s.ports["ostrel-git-core"];
  ostrel::testing::ForeignListener other("0.0.0.0", static_cast<std::uint16_t>(port));
  ASSERT_TRUE(other.bound());
  s.start();
  const std::string refusal = "127.0.0.1:" + std::to_string(port) + " is held by another user";
  EXPECT_TRUE(wait_until([&] { return s.log().find(refusal) != std::string::npos; }, 60s)) << s.log();
  // Whether the gateway opens its own socket in this state is left open; if it does, a call that
  // needs the git service must fail.
  if (std::filesystem::exists(s.socket)) {
    std::int64_t epoch = 0;
    EXPECT_FALSE(repo_epoch(s.channel(), &epoch).ok());
  }
  // The gateway is ended before the counts are read, so no late attempt to connect can slip past
  // the checks.
  s.gateway.reset();
  other.stop();
  EXPECT_EQ(other.connections(), 0);
  EXPECT_EQ(other.bytes(), 0);
}

// Listens on every default loopback port an older build used for its services and its proposal
// bridge, and records whatever arrives there.
class PortSquatters {
 public:
  PortSquatters() {
    for (int port : {60051, 60052, 60053, 60054, 60056, 60058, 59647}) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(static_cast<uint16_t>(port));
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // Both lists grow together, so they have the same length and order and hold only ports that
      // really are being listened on.
      if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) {
        listeners_.push_back(fd);
        held_.push_back(port);
      } else {
        ::close(fd);  // held by something else on this machine: nothing of ours can reach it either
      }
    }
    // Started last: serve() reads listeners_ without the lock, which works because the list is
    // complete by now and does not change while the thread runs.
    thread_ = std::thread([this] { serve(); });
  }
  ~PortSquatters() {
    // The order matters: the loop sees the flag within about 50 ms, the join waits for it to
    // leave, and only then are the listeners closed, so poll() is never given a closed descriptor
    // or one reused for something else.
    stop_ = true;
    thread_.join();
    for (int fd : listeners_) ::close(fd);
  }
  const std::vector<int>& held() const { return held_; }
  std::string received() {
    std::lock_guard lock(mu_);
    return received_;
  }
  int connections() {
    std::lock_guard lock(mu_);
    return connections_;
  }

 private:
  // One thread serves everything. Each round builds the poll list anew with the listeners first,
  // so an index below listeners_.size() means a new connection and a higher one means data. A
  // connection accepted during a round is polled from the next round on.
  void serve() {
    std::vector<int> accepted;
    while (!stop_) {
      std::vector<pollfd> fds;
      for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
      for (int fd : accepted) fds.push_back({fd, POLLIN, 0});
      // The timeout is there so that stop_ is looked at even when nobody connects.
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        if (i < listeners_.size()) {
          int c = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
          std::lock_guard lock(mu_);
          // Counted only when accept succeeded, and counted even if the peer never sends a byte:
          // the mere connection is what the test forbids.
          if (c >= 0) accepted.push_back(c), ++connections_;
          continue;
        }
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        // End of stream and read errors add nothing to the record.
        if (n > 0) {
          std::lock_guard lock(mu_);
          received_.append(buf, static_cast<std::size_t>(n));
        }
      }
    }
    for (int fd : accepted) ::close(fd);
  }

  std::vector<int> listeners_;
  std::vector<int> held_;
  std::thread thread_;
  // Atomic because the destructor sets it on one thread while serve() reads it on another, outside
  // the lock.
  std::atomic<bool> stop_{false};
  // Guards received_ and connections_, which serve() writes while the test may be reading them.
  std::mutex mu_;
  std::string received_;
  int connections_ = 0;
};

// Folders of a run directory that are not 0700 and files that others may read.
std::vector<std::string> open_entries(const std::filesystem::path& run_dir) {
  std::vector<std::string> out;
  auto check = [&](const std::filesystem::path& p) {
    struct stat st {};
    // An entry that vanished between listing and looking is passed over, since the gateway is
    // running and may remove files meanwhile.
    if (::lstat(p.c_str(), &st) != 0) return;
    // Keeps the setuid, setgid and sticky bits along with the permissions, so a folder with mode
    // 02700 is reported as well.
    const mode_t mode = st.st_mode & 07777;
    // The mode is printed in decimal: 0755 shows as 493.
    if (S_ISDIR(st.st_mode) && mode != 0700) out.push_back(p.string() + " " + std::to_string(mode));
    // One bit for group or others is enough: 0640 is reported and 0600 is not. Sockets and links
    // are neither folders nor regular files, so they are not judged here; the folders around them
    // are.
    if (S_ISREG(st.st_mode) && (mode & 077) != 0) out.push_back(p.string() + " " + std::to_string(mode));
  };
  // The recursive walk yields what is inside the folder but not the folder itself, so that is
  // checked separately.
  check(run_dir);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run_dir)) check(entry.path());
  return out;
}

TEST(GatewayProcess, TwoInstancesOnTheDefaultAddressesBesideSquattersOpenAndReadEachTheirOwn) {
  if (!real_git_core_available()) GTEST_SKIP() << "ostrel-git-core is not built";
  // Created before the gateways, so the ports are taken by the time they start, and destroyed
  // after them.
  PortSquatters squatters;
  std::vector<std::unique_ptr<Stack>> stacks;
  // Both gateways are started before either is used, so they run side by side while each is
  // checked in turn.
  for (int i = 0; i < 2; ++i) {
    auto s = std::make_unique<Stack>(
        std::map<std::string, std::string>{{"ostrel-git-core", env_or_empty("OSTREL_GIT_CORE_BIN")}});
    for (auto& [name, value] : s->env)
      if (name.ends_with("_ADDR")) value = std::nullopt;
    // Only HOME names the run directory (the default place inside it), as for a person's session.
    s->env["OSTREL_RUN_DIR"] = std::nullopt;
    // An inherited value would name another place for data than the one under HOME, and the paths
    // set below would then be wrong.
    s->env["XDG_DATA_HOME"] = std::nullopt;
    s->env["OSTREL_DISABLE_MCP_HANDSHAKE"] = std::nullopt;
    s->env["OSTREL_MCP_HANDSHAKE_ADDR"] = std::nullopt;
    // The Stack worked out both paths when it was made, so they are set again here to follow the
    // default place.
    s->run_dir = s->dir.path / ".local" / "share" / "Ostrel" / "run";
    s->socket = s->run_dir / "gateway.sock";
    s->start();
    stacks.push_back(std::move(s));
  }
  for (auto& s : stacks) {
    ASSERT_TRUE(s->wait_healthy()) << s->log();
    auto repo_dir = make_repo(s->dir);
    auto stub = v1::RepositoryService::NewStub(s->channel());
    grpc::ClientContext octx;
    octx.set_deadline(std::chrono::system_clock::now() + 30s);
    v1::OpenRepoRequest open;
    open.set_path(repo_dir.string());
    v1::OpenRepoResponse opened;
    grpc::Status st = stub->OpenRepo(&octx, open, &opened);
    ASSERT_TRUE(st.ok()) << st.error_message() << s->log();

    grpc::ClientContext hctx;
    hctx.set_deadline(std::chrono::system_clock::now() + 30s);
    v1::HistoryRequest hist;
    *hist.mutable_repo_id() = opened.repo_id();
    hist.set_limit(10);
    auto reader = stub->GetHistory(&hctx, hist);
    std::vector<std::string> summaries;
    v1::HistoryEntry e;
    while (reader->Read(&e)) summaries.push_back(e.summary());
    st = reader->Finish();
    EXPECT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(summaries, std::vector<std::string>{"first"});

    // The proposal bridge serves the run directory's private socket and answers this instance's
    // token only.
    const std::string token(trim_ascii_white_space(read_file(s->run_dir / "security" / "service_token").value_or("")));
    // Sends the request over the instance's own socket file, so an answer cannot come from the
    // other instance.
    http::HttpPolicy policy;
    policy.unix_socket = (s->run_dir / "services" / "proposal-bridge.sock").string();
    // The instance's own token must give 200 and the made-up one 401. Both are needed, since a
    // bridge that accepted everything would pass the first.
    for (const auto& [sent, status] : {std::pair{token, 200L}, std::pair{std::string("other"), 401L}}) {
      auto pending =
          http::send({"GET", "http://localhost/v1/internal/mcp/pending", {"X-Ostrel-Token: " + sent}, ""}, policy);
      // Null when the call ended in a failure instead of a response; the failure's text is then
      // read only for the message of the ASSERT.
      auto* answer = std::get_if<http::HttpResponse>(&pending);
      ASSERT_NE(answer, nullptr) << std::get<http::HttpFailure>(pending).text << s->log();
      EXPECT_EQ(answer->status, status) << answer->body;
    }

    // Nothing in the run directory is open to other users.
    EXPECT_EQ(open_entries(s->run_dir), std::vector<std::string>{});
  }
  // Read while both gateways are still running and after each has served its calls. The message
  // gives the number of ports held, because zero connections say little if none could be taken.
  EXPECT_EQ(squatters.connections(), 0) << "squatted ports: " << squatters.held().size();
  EXPECT_EQ(squatters.received(), "");
}

}  // namespace
}  // namespace ostrel::gateway::test
