// Two figures of the application core, with a plain timing driver:
//  1. a unary command through the harness against the same call made directly on the gateway
//     socket, 10,000 calls each, median per call;
//  2. differencing one 50,000-record status update against the time the gateway takes to answer
//     a status snapshot of that tree.
// Run from the build tree (paths of the programs come from the environment, as in the tests):
//   OSTREL_REAL_GATEWAY_BIN=... OSTREL_FAKE_BACKEND_BIN=... OSTREL_GIT_CORE_BIN=... APP_TEST_HARNESS=... app_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "commands/streams.h"
#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "support/support.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median;
using ostrel::testing::us_since;

namespace {

using namespace ostrel::desktop;
using Clock = std::chrono::steady_clock;
namespace v1 = gitclient::v1;

int unary_bench() {
  test::BundleStack stack({});
  test::HarnessProcess h(test::env_or_empty("APP_TEST_HARNESS"), stack.env);
  // The first call stays out of the figures: its answer shows that the harness is up, and the long
  // limit leaves room for start-up. The direct stub connects to the gateway socket only after it.
  h.send(R"({"id":0,"cmd":"rpc_get_repo_epoch","args":{"repoId":"r"}})");
  if (!h.read_line(std::chrono::seconds(90))) {
    std::cerr << "harness did not answer: " << h.stderr_text();
    return 1;
  }
  constexpr int kCalls = 10000;
  std::vector<double> through, direct;
  auto stub = v1::RepositoryService::NewStub(ostrel::make_unix_channel(stack.run / "gateway.sock"));
  for (int i = 0; i < kCalls; ++i) {
    // The clock starts before the context and request are built, so the direct figure covers
    // preparing the call too. A gRPC client context serves one call only, hence a new one each
    // time.
    auto t = Clock::now();
    grpc::ClientContext ctx;
    v1::GetRepoEpochRequest req;
    req.mutable_repo_id()->set_value("r");
    v1::GetRepoEpochResponse resp;
    if (!stub->GetRepoEpoch(&ctx, req, &resp).ok()) return 1;
    direct.push_back(us_since(t));
  }
  // Ids start at 1 because the warm-up call used 0.
  for (int i = 1; i <= kCalls; ++i) {
    auto t = Clock::now();
    h.send(R"({"id":)" + std::to_string(i) + R"(,"cmd":"rpc_get_repo_epoch","args":{"repoId":"r"}})");
    auto line = h.read_line();
    if (!line) return 1;
    // Taken before the answer is parsed, so the check below costs the harness figure nothing. A
    // wrong answer ends the run, and its sample is never used.
    through.push_back(us_since(t));
    // Each call is timed only when its own answer came back.
    auto answer = nlohmann::json::parse(*line, nullptr, false);
    // Parsing with exceptions off gives a discarded value for bad JSON, which is not an object and
    // so ends here with a message. The default of -1 matches no call, since i is at least 1.
    if (!answer.is_object() || answer.value("id", -1) != i || !answer.contains("result")) {
      std::cerr << "unexpected answer to call " << i << ": " << *line << "\n";
      return 1;
    }
  }
  double a = median(through), b = median(direct);
  // The target is printed for the reader only; a higher ratio does not change the exit code.
  std::printf("unary: harness median %.1f us, direct median %.1f us, ratio %.2f (target <= 1.5)\n", a, b, a / b);
  // Input is closed before the wait, so the harness sees the end of its commands before we block
  // on its exit.
  h.close_input();
  h.wait();
  return 0;
}

int status_bench() {
  test::BundleStack stack({{"ostrel-git-core", test::env_or_empty("OSTREL_GIT_CORE_BIN")}});
  std::filesystem::path repo = stack.dir / "repo";
  std::filesystem::create_directories(repo);
  ostrel::ProcessRun init;
  init.argv = {"git", "init", "-q", repo.string()};
  (void)ostrel::run_process(init);
  constexpr int kFiles = 50000;
  // Makes 50 folders of 1,000 files each. Nothing is added to git, so the whole tree is untracked.
  for (int d = 0; d < 50; ++d) {
    auto folder = repo / ("d" + std::to_string(d));
    std::filesystem::create_directories(folder);
    for (int f = 0; f < kFiles / 50; ++f) std::ofstream(folder / ("f" + std::to_string(f) + ".txt")) << f << "\n";
  }
  test::HarnessProcess h(test::env_or_empty("APP_TEST_HARNESS"), stack.env);
  h.send(R"({"id":0,"cmd":"rpc_get_repo_epoch","args":{"repoId":"r"}})");
  if (!h.read_line(std::chrono::seconds(90))) return 1;
  auto stub = v1::RepositoryService::NewStub(ostrel::make_unix_channel(stack.run / "gateway.sock"));
  v1::OpenRepoRequest open;
  open.set_path(repo.string());
  v1::OpenRepoResponse opened;
  {
    grpc::ClientContext ctx;
    if (!stub->OpenRepo(&ctx, open, &opened).ok()) return 1;
  }
  v1::StatusRequest req;
  *req.mutable_repo_id() = opened.repo_id();
  // Kept outside the loop because the last answer supplies the records for the difference below.
  v1::StatusUpdate snapshot;
  std::vector<double> snap_times;
  for (int i = 0; i < 5; ++i) {
    grpc::ClientContext ctx;
    auto t = Clock::now();
    grpc::Status st = stub->GetStatusSnapshot(&ctx, req, &snapshot);
    snap_times.push_back(us_since(t));
    if (!st.ok()) {
      std::cerr << "snapshot: " << st.error_message() << "\n";
      return 1;
    }
  }
  std::vector<commands::StatusChangePayload> changes;
  // Mapping the records is done once, outside both timings.
  for (const auto& c : snapshot.changes()) changes.push_back(commands::map_status_change_payload(c));
  std::vector<double> diff_times;
  for (int i = 0; i < 5; ++i) {
    // A new cache each round, filled before the clock starts, so every round compares with the
    // unchanged records whatever the previous call left in its cache.
    commands::StatusEventCache cache;
    cache.entries["r"] = commands::group_status_changes_by_path(changes);
    auto next = changes;
    // Each round alters another record, 0 to 4, so the snapshot must hold at least five.
    next[i].additions = 7;  // one record changed: a difference of one path
    auto t = Clock::now();
    auto payload = commands::build_status_event_payload(cache, "r", 2, next, "main");
    // Turning the payload into text is timed too, as part of producing the event.
    std::string text = payload.dump();
    diff_times.push_back(us_since(t));
  }
  double a = median(diff_times), b = median(snap_times);
  // Samples are in microseconds, so dividing by 1,000 prints milliseconds; the ratio needs no
  // conversion.
  std::printf("status: %d records; difference median %.1f ms, snapshot median %.1f ms, ratio %.2f (target <= 0.25)\n",
              snapshot.changes_size(), a / 1000, b / 1000, a / b);
  h.close_input();
  h.wait();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  // "unary" or "status" runs that part alone; anything else, or no argument, runs both. A failed
  // unary part ends the program with its code before the status part starts.
  if (only != "status")
    if (int rc = unary_bench()) return rc;
  return only == "unary" ? 0 : status_bench();
}
