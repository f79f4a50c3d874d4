// The indexer binary on the wire: start-up address rules, the token, the listing against git,
// live batches, and repository switches by path hint.
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ostrel/common/rpc/channels.h"
#include "support/fixture.h"

namespace ostrel::indexer::service {
namespace {

using namespace ostrel::indexer::testing;
using namespace std::chrono_literals;
namespace v1 = gitclient::v1;

struct Running {
  TempDir tmp;
  fs::path run_dir = tmp.path / "run";
  int port = ostrel::testing::free_loopback_port();
  std::unique_ptr<IndexerProcess> proc;

  void start(std::map<std::string, std::string> env = {}, std::string addr = "") {
    fs::create_directories(run_dir);
    env["OSTREL_INDEXER_ADDR"] = addr.empty() ? "127.0.0.1:" + std::to_string(port) : addr;
    proc = std::make_unique<IndexerProcess>(run_dir, env, tmp.path);
    ASSERT_TRUE(ostrel::testing::wait_for_loopback_port(port)) << proc->log();
  }
  std::unique_ptr<v1::IndexerService::Stub> stub() {
    ::setenv("OSTREL_SERVICE_TOKEN", "test-token", 1);
    return v1::IndexerService::NewStub(make_backend_channel("127.0.0.1:" + std::to_string(port)));
  }
};

// A stream and its reader thread's view: every change received, in order.
struct Stream {
  grpc::ClientContext ctx;
  std::unique_ptr<grpc::ClientReader<v1::IndexerSnapshotResponse>> reader;

  Stream(v1::IndexerService::Stub& stub, const std::string& repo_id, const std::string& hint) {
    v1::IndexerSnapshotRequest req;
    req.set_repo_id(repo_id);
    req.set_path_hint(hint);
    // A lost batch fails the test instead of hanging it.
    ctx.set_deadline(std::chrono::system_clock::now() + 120s);
    reader = stub.GetSnapshot(&ctx, req);
  }
  // Reads until `pred` holds for a change; false when the stream ends first.
  bool read_until(const std::function<bool(const v1::SnapshotChange&)>& pred,
                  v1::IndexerSnapshotResponse* last = nullptr) {
    v1::IndexerSnapshotResponse msg;
    while (reader->Read(&msg)) {
      if (last) *last = msg;
      for (const auto& c : msg.snapshot().changes())
        if (pred(c)) return true;
    }
    return false;
  }
  // Writes `file` again every 300 ms until a change of it arrives: the watch on a repository just
  // switched to is set up by the watcher thread a moment after the listing is seeded.
  bool read_until_written(const fs::path& file, const std::string& rel, v1::IndexerSnapshotResponse* last = nullptr) {
    std::jthread writer([file](std::stop_token stop) {
      for (int n = 0; !stop.stop_requested(); ++n) {
        write_file(file, std::to_string(n));
        std::this_thread::sleep_for(300ms);
      }
    });
    return read_until([&](const v1::SnapshotChange& c) { return c.path() == rel; }, last);
  }
  // The first snapshot: items until their entries stop arriving together (one listing).
  std::vector<std::string> listing(std::size_t expected_size) {
    std::vector<std::string> out;
    v1::IndexerSnapshotResponse msg;
    while (out.size() < expected_size && reader->Read(&msg))
      for (const auto& c : msg.snapshot().changes()) {
        EXPECT_EQ(c.kind(), v1::SNAPSHOT_CHANGE_KIND_CREATED);
        out.push_back(c.path());
      }
    return out;
  }
};

std::vector<std::string> git_listing(const fs::path& repo) {
  return sorted(lines(git(repo, {"ls-files", "-co", "--exclude-standard"})));
}

TEST(IndexerStartup, RefusesAddressesThatAreNotLoopbackSocketAddresses) {
  for (const char* addr : {"localhost:60053", "ftp://127.0.0.1:1", "10.1.2.3:5000"}) {
    TempDir tmp;
    IndexerProcess proc(tmp.path, {{"OSTREL_INDEXER_ADDR", addr}}, tmp.path);
    EXPECT_EQ(proc.wait_exit(), 1) << addr;
    if (std::string(addr) == "10.1.2.3:5000")
      EXPECT_NE(proc.log().find("only loopback"), std::string::npos) << proc.log();
    else EXPECT_NE(proc.log().find("parsing indexer address"), std::string::npos) << proc.log();
  }
}

TEST(IndexerService, FollowsTheStartRepositoryAndStreamsLiveBatches) {
  Running r;
  fs::path repo = r.tmp.path / "repo";
  fs::create_directories(repo);
  git(repo, {"init", "-q"});
  write_file(repo / ".gitignore", "*.log\n");
  write_file(repo / "a.txt", "a");
  write_file(repo / "skip.log", "s");
  git(repo, {"add", "-A"});
  git(repo, {"commit", "-qm", "one"});
  auto expected = git_listing(repo);
  // The URL form the gateway uses is accepted too.
  r.start({{"OSTREL_INDEXER_PATH", repo.string()}}, "http://127.0.0.1:" + std::to_string(r.port));
  auto stub = r.stub();

  {
    Stream other(*stub, "someone-else", "");
    v1::IndexerSnapshotResponse msg;
    EXPECT_FALSE(other.reader->Read(&msg));
    auto st = other.reader->Finish();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(st.error_message(), "repository not tracked by this indexer");
  }

  Stream s(*stub, "adhoc-repo", "");
  EXPECT_EQ(sorted(s.listing(expected.size())), expected);
  write_file(repo / "new.txt", "n");
  EXPECT_TRUE(s.read_until([](const auto& c) { return c.path() == "new.txt"; }));
  git(repo, {"add", "new.txt"});
  git(repo, {"commit", "-qm", "two"});
  EXPECT_TRUE(s.read_until([](const auto& c) { return c.path() == ".git/refs/heads/main"; }));
  s.ctx.TryCancel();
}

TEST(IndexerService, StartsIdleAndFollowsTheFirstHintedRepository) {
  Running r;
  fs::path one = r.tmp.path / "one", two = r.tmp.path / "two";
  for (const auto& p : {one, two}) {
    fs::create_directories(p);
    git(p, {"init", "-q"});
    write_file(p / (p.filename().string() + ".txt"), "x");
  }
  r.start();
  auto stub = r.stub();
  {
    grpc::ClientContext bad;  // no token
    auto unauth = v1::IndexerService::NewStub(
        grpc::CreateChannel("127.0.0.1:" + std::to_string(r.port), grpc::InsecureChannelCredentials()));
    v1::IndexerSnapshotRequest req;
    auto rd = unauth->GetSnapshot(&bad, req);
    v1::IndexerSnapshotResponse msg;
    rd->Read(&msg);
    EXPECT_EQ(rd->Finish().error_code(), grpc::StatusCode::UNAUTHENTICATED);
  }
  {
    Stream none(*stub, "one", "");
    v1::IndexerSnapshotResponse msg;
    EXPECT_FALSE(none.reader->Read(&msg));
    auto st = none.reader->Finish();
    EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(st.error_message(), "no snapshot available yet");
  }
  // A hint that is not a folder switches nothing.
  {
    Stream bad(*stub, "one", (r.tmp.path / "missing").string());
    v1::IndexerSnapshotResponse msg;
    EXPECT_FALSE(bad.reader->Read(&msg));
    EXPECT_EQ(bad.reader->Finish().error_message(), "no snapshot available yet");
  }

  auto first = std::make_unique<Stream>(*stub, "one", one.string());
  EXPECT_EQ(sorted(first->listing(git_listing(one).size())), git_listing(one));
  EXPECT_TRUE(first->read_until_written(one / "live.txt", "live.txt"));

  // Another repository by hint: the first stream ends, the new one lists the other tree.
  Stream second(*stub, "two", two.string());
  EXPECT_EQ(sorted(second.listing(git_listing(two).size())), git_listing(two));
  EXPECT_FALSE(first->read_until([](const auto&) { return false; }));
  EXPECT_TRUE(first->reader->Finish().ok());
  write_file(one / "ignored-now.txt", "x");
  v1::IndexerSnapshotResponse last;
  EXPECT_TRUE(second.read_until_written(two / "live2.txt", "live2.txt", &last));
  for (const auto& c : last.snapshot().changes()) EXPECT_EQ(c.path().find("ignored-now"), std::string::npos);
  second.ctx.TryCancel();
}

}  // namespace
}  // namespace ostrel::indexer::service
