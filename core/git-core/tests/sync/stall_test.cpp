// Remotes that accept a connection and never answer, or answer a byte now and then: fetch, pull,
// push and clone over http:// and git:// end with a clear error once the low-speed rule applies, and a call its caller
// gives up on (a deadline) ends its git children at once.
#include <gtest/gtest.h>
#include <grpcpp/grpcpp.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "ostrel/common/unique_fd.h"
#include "ostrel/proto/gitclient.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::sync {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kStallEnv = testing::GitEnvironment().own_home().add();

// A loopback TCP server that accepts every connection and reads what comes. Silent, it sends
// nothing; trickling, it answers each connection's request with the start of a git reference
// listing, one byte every `gap`, and closes the connection after kTrickleBytes (so a transfer that
// the low-speed rule fails to stop ends with another error instead of hanging the test).
class SilentServer {
 public:
  static constexpr std::size_t kTrickleBytes = 20;
  explicit SilentServer(std::chrono::milliseconds gap = std::chrono::milliseconds(0)) : gap_(gap) {
    listener_.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener_.fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_.fd, 16) != 0 ||
        ::getsockname(listener_.fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no loopback port");
    port_ = ntohs(addr.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
  }
  int port() const { return port_; }

 private:
  struct Held {
    UniqueFd fd;
    std::size_t sent = 0;
    std::chrono::steady_clock::time_point next{};  // the next byte's time once the request came
  };
  void serve(std::stop_token stop) {
    // A pkt-line of a reference listing, never finished within kTrickleBytes.
    static constexpr char kListing[] = "00a83f1d6c0e2a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e HEAD";
    static_assert(sizeof kListing > kTrickleBytes);
    std::vector<Held> held;
    char sink[4096];
    while (!stop.stop_requested()) {
      std::vector<pollfd> fds{{listener_.fd, POLLIN, 0}};
      for (auto& c : held) fds.push_back({c.fd.fd, POLLIN, 0});
      (void)::poll(fds.data(), fds.size(), 50);
      if (fds[0].revents & POLLIN) held.push_back({UniqueFd{::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC)}});
      const auto now = std::chrono::steady_clock::now();
      for (std::size_t i = 1; i < fds.size(); ++i) {
        Held& c = held[i - 1];
        if (fds[i].revents && c.fd.fd >= 0) {
          if (::read(c.fd.fd, sink, sizeof sink) > 0 && gap_.count() > 0 && c.next == decltype(c.next){}) c.next = now;
        }
        if (gap_.count() == 0 || c.next == decltype(c.next){} || now < c.next || c.fd.fd < 0) continue;
        if (c.sent == kTrickleBytes) {
          c.fd.reset();
          continue;
        }
        (void)!::write(c.fd.fd, &kListing[c.sent], 1);
        ++c.sent;
        c.next = now + gap_;
      }
      std::erase_if(held, [](const Held& c) { return c.fd.fd < 0; });
    }
  }
  std::chrono::milliseconds gap_;
  UniqueFd listener_;
  int port_ = 0;
  std::jthread thread_;
};

// The processes this test program started, and what they started, whose name begins with "git".
std::vector<std::string> git_descendants() {
  std::vector<std::string> found;
  std::vector<pid_t> todo{::getpid()};
  while (!todo.empty()) {
    pid_t pid = todo.back();
    todo.pop_back();
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
      std::ifstream children(task.path() / "children");
      for (pid_t child = 0; children >> child;) {
        todo.push_back(child);
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("git", 0) == 0) found.push_back(std::to_string(child) + " " + name);
      }
    }
  }
  return found;
}

struct StallFixture {
  TempDir dir;
  testing::ServiceFixture f;
  SilentServer silent;
  fs::path work;
  std::string id;
  explicit StallFixture(const std::string& scheme, std::chrono::milliseconds gap = std::chrono::milliseconds(0))
      : silent(gap) {
    work = dir.path / "work";
    testing::init_repo(work);
    testing::commit_file(work, "a.txt", "a\n", "one");
    git(work, {"remote", "add", "origin", url(scheme)});
    git(work, {"config", "branch.main.remote", "origin"});
    git(work, {"config", "branch.main.merge", "refs/heads/main"});
    id = repo::register_repo(f.ctx, work);
  }
  std::string url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(silent.port()) + "/silent.git";
  }
};

struct StallLimit {
  explicit StallLimit(const char* seconds) { ::setenv("OSTREL_GIT_STALL_SECONDS", seconds, 1); }
  ~StallLimit() { ::unsetenv("OSTREL_GIT_STALL_SECONDS"); }
};

// Silent remotes over http:// and git://, and a git:// remote that trickles a byte every 3 s:
// more than the 2 s window without a byte, never silent for the 4 s that a rule of "nothing at
// all" would want. Every transfer ends by the low-speed rule, with the one stall text.
TEST(StalledRemote, EveryTransferEndsWithAClearError) {
  StallLimit limit("2");
  struct Remote {
    std::string scheme;
    std::chrono::milliseconds gap;
  };
  for (const Remote& remote :
       {Remote{"http", std::chrono::milliseconds(0)}, Remote{"git", std::chrono::milliseconds(0)},
        Remote{"git", std::chrono::milliseconds(3000)}}) {
    const std::string& scheme = remote.scheme;
    StallFixture s(scheme, remote.gap);
    SyncRequest req;
    req.mutable_repo_id()->set_value(s.id);
    req.set_remote("origin");
    SyncResponse resp;
    struct Op {
      const char* name;
      std::function<grpc::Status()> call;
    };
    const std::vector<Op> ops = {
        {"fetch", [&] { return s.f.svc.Fetch(nullptr, &req, &resp); }},
        {"pull", [&] { return s.f.svc.Pull(nullptr, &req, &resp); }},
        {"push", [&] { return s.f.svc.Push(nullptr, &req, &resp); }},
        {"clone",
         [&] {
           CloneRequest clone;
           clone.set_url(s.url(scheme));
           clone.set_path((s.dir.path / "cloned").string());
           CloneResponse cloned;
           grpc::ServerContext rpc_ctx;
           return s.f.svc.CloneRepo(&rpc_ctx, &clone, &cloned);
         }},
    };
    for (const Op& op : ops) {
      grpc::Status st = op.call();
      const std::string what = scheme + " (a byte every " + std::to_string(remote.gap.count()) + " ms) " + op.name;
      EXPECT_FALSE(st.ok()) << what;
      EXPECT_NE(st.error_message().find("The remote sent less than one byte a second for 2 s: git was stopped"),
                std::string::npos)
          << what << ": " << st.error_message();
      EXPECT_EQ(git_descendants(), std::vector<std::string>{}) << what;
    }
  }
}

// The caller's deadline passes long before the stall limit would: git and its remote helper end
// as soon as the call is given up.
TEST(StalledRemote, ACallGivenUpEndsItsGitChildrenAtOnce) {
  StallLimit limit("600");
  for (const std::string scheme : {"http", "git"}) {
    StallFixture s(scheme);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&s.f.svc);
    auto server = builder.BuildAndStart();
    ASSERT_TRUE(server);
    auto stub = RepositoryService::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
    for (const char* op : {"fetch", "clone"}) {
      grpc::ClientContext rpc_ctx;
      rpc_ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(1));
      grpc::Status st;
      if (std::string(op) == "fetch") {
        SyncRequest req;
        req.mutable_repo_id()->set_value(s.id);
        SyncResponse resp;
        st = stub->Fetch(&rpc_ctx, req, &resp);
      } else {
        CloneRequest req;
        req.set_url(s.url(scheme));
        req.set_path((s.dir.path / "cloned").string());
        CloneResponse resp;
        st = stub->CloneRepo(&rpc_ctx, req, &resp);
      }
      EXPECT_EQ(st.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED) << scheme << " " << op;
      // The handler notices within a moment; git must not outlive that.
      std::vector<std::string> left = git_descendants();
      for (int i = 0; i < 50 && !left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        left = git_descendants();
      }
      EXPECT_EQ(left, std::vector<std::string>{}) << scheme << " " << op;
    }
    server->Shutdown();
  }
}

}  // namespace
}  // namespace ostrel::git_core::sync
