// A long clone through the gateway, against the real git service: a git:// peer on loopback that
// takes the connection and then says nothing keeps the clone running for as long as the test likes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "ostrel/common/testing/ports.h"
#include "support/harness.h"

namespace ostrel::gateway::test {
namespace {

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A loopback listener that accepts every connection and holds it, silent, until released.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 8);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        std::lock_guard g(mu_);
        held_.push_back(c);
      }
    });
  }
  ~SilentPeer() {
    release();
    thread_ = {};
    ::close(fd_);
  }
  int port() const { return port_; }
  std::size_t accepted() {
    std::lock_guard g(mu_);
    return held_.size() + closed_;
  }
  // Closes every held connection: the peer's end hangs up.
  void release() {
    std::lock_guard g(mu_);
    for (int c : held_) ::close(c);
    closed_ += held_.size();
    held_.clear();
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::vector<int> held_;
  std::size_t closed_ = 0;
  std::jthread thread_;
};

// A unary call through the gateway, run on its own thread so the test can watch it.
template <class Req, class Resp, class Method>
std::future<std::pair<grpc::Status, Resp>> call_async(std::shared_ptr<grpc::Channel> ch, Method method, Req req) {
  return std::async(std::launch::async, [ch, method, req] {
    auto stub = v1::RepositoryService::NewStub(ch);
    grpc::ClientContext ctx;
    Resp resp;
    grpc::Status st = (stub.get()->*method)(&ctx, req, &resp);
    return std::pair(st, resp);
  });
}

template <class T>
bool ready(std::future<T>& f, std::chrono::milliseconds within) {
  return f.wait_for(within) == std::future_status::ready;
}

// While a clone waits on its silent peer, reads and changes of another repository are answered,
// and so is a second clone; the clone itself ends once the peer hangs up.
TEST(LongOperation, CloneHoldsUpNeitherReadsNorOtherRepositories) {
  const std::string bin = env_text("OSTREL_GIT_CORE_BIN");
  if (bin.empty() || !std::filesystem::exists(bin)) GTEST_SKIP() << "ostrel-git-core is not built";
  TempDir dir;
  const int port = ::ostrel::testing::free_loopback_port();
  Process core({bin},
               {{"OSTREL_RUN_DIR", (dir.path / "run").string()},
                {"HOME", dir.path.string()},
                {"OSTREL_GIT_CORE_ADDR", "127.0.0.1:" + std::to_string(port)},
                {"OSTREL_SERVICE_TOKEN", env_text("OSTREL_SERVICE_TOKEN")},
                {"GIT_CONFIG_GLOBAL", "/dev/null"},
                {"GIT_CONFIG_NOSYSTEM", "1"}},
               dir.path / "core.log");
  InProcessGateway gw("http://127.0.0.1:" + std::to_string(port));
  auto ch = gw.channel();
  // The git service listens a moment after its process starts; the first call must not race it.
  ASSERT_TRUE(gw.clients.repo->channel()->WaitForConnected(std::chrono::system_clock::now() + 60s))
      << "git service never listened";

  auto repo = dir.path / "repo";
  std::filesystem::create_directories(repo);
  ASSERT_EQ(git(repo, {"init", "-q", "-b", "main"}), 0);
  std::ofstream(repo / "a.txt") << "one\n";
  ASSERT_EQ(git(repo, {"add", "a.txt"}), 0);
  ASSERT_EQ(git(repo, {"commit", "-q", "-m", "first"}), 0);
  std::ofstream(repo / "a.txt") << "two\n";
  v1::OpenRepoRequest open;
  open.set_path(repo.string());
  auto opened = call_async<v1::OpenRepoRequest, v1::OpenRepoResponse>(ch, &v1::RepositoryService::Stub::OpenRepo, open);
  auto [open_status, open_reply] = opened.get();
  ASSERT_TRUE(open_status.ok()) << open_status.error_message();

  SilentPeer peer;
  auto clone_into = [&](const std::string& name) {
    v1::CloneRequest req;
    req.set_url("git://127.0.0.1:" + std::to_string(peer.port()) + "/slow.git");
    req.set_path((dir.path / name).string());
    return call_async<v1::CloneRequest, v1::CloneResponse>(ch, &v1::RepositoryService::Stub::CloneRepo, req);
  };
  auto clone = clone_into("first-clone");
  ASSERT_TRUE(wait_until([&] { return peer.accepted() == 1; }, 60s));

  v1::StatusRequest summary_req;
  *summary_req.mutable_repo_id() = open_reply.repo_id();
  auto summary =
      call_async<v1::StatusRequest, v1::StatusSummary>(ch, &v1::RepositoryService::Stub::GetStatusSummary, summary_req);
  v1::StageRequest stage_req;
  *stage_req.mutable_repo_id() = open_reply.repo_id();
  stage_req.add_paths("a.txt");
  auto stage = call_async<v1::StageRequest, v1::StageResponse>(ch, &v1::RepositoryService::Stub::GitStage, stage_req);
  auto second_clone = clone_into("second-clone");

  // The peer has not answered, so the first clone is still running throughout.
  ASSERT_TRUE(ready(summary, 120s));
  auto [summary_status, summary_reply] = summary.get();
  EXPECT_TRUE(summary_status.ok()) << summary_status.error_message();
  EXPECT_EQ(summary_reply.change_count(), 1u) << summary_reply.DebugString();
  ASSERT_TRUE(ready(stage, 120s));
  EXPECT_TRUE(stage.get().first.ok());
  EXPECT_TRUE(wait_until([&] { return peer.accepted() == 2; }, 60s));
  EXPECT_FALSE(ready(clone, 0ms));

  peer.release();
  ASSERT_TRUE(wait_until(
      [&] {
        peer.release();
        return ready(clone, 0ms) && ready(second_clone, 0ms);
      },
      120s));
  auto [clone_status, clone_reply] = clone.get();
  EXPECT_FALSE(clone_status.ok());
  EXPECT_NE(clone_status.error_message().find("Git clone failed"), std::string::npos) << clone_status.error_message();
}

}  // namespace
}  // namespace ostrel::gateway::test
