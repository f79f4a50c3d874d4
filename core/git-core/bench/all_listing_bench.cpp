// The first page of the listing of all references on a service that holds nothing of the
// repository yet, through a real gRPC client, beside `git log --all --date-order` of the same page:
// for a repository of tens of thousands of references (a clone with its pull requests fetched),
// given by its path. Also the history fingerprint alone on such a service, and both asked at once
// as an open asks them.
//   git_core_all_listing_bench <repository> [page=100] [runs=7]
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/served_repository.h"
#include "history/page.h"
#include "ostrel/common/testing/bench_timing.h"

using Clock = std::chrono::steady_clock;
using ostrel::testing::median;
using ostrel::testing::ms_since;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <repository> [page=100] [runs=7]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path repo = argv[1];
  const auto page = static_cast<uint32_t>(argc > 2 ? std::atoi(argv[2]) : 100);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 7;
  spdlog::set_level(spdlog::level::warn);
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  using ostrel::git_core::testing::run;
  const std::vector<std::string> git_args = {"git",
                                             "log",
                                             std::string(ostrel::git_core::history::kHistoryLogFormat),
                                             std::string(ostrel::git_core::history::kHistoryOrder),
                                             "-n" + std::to_string(page),
                                             "--all"};
  std::vector<double> ours, git;
  int entries = 0;
  for (int r = 0; r < runs; ++r) {
    {
      ostrel::git_core::bench::ServedRepository fresh(repo);
      auto t = Clock::now();
      entries = fresh.history_page(page, "", "ALL");
      ours.push_back(ms_since(t));
    }
    // As the cold page benchmark does: git timed once what the service left winding down is gone.
    run(git_args, repo);
    auto t = Clock::now();
    run(git_args, repo);
    git.push_back(ms_since(t));
  }
  std::printf("all references, cold service  %d entries  GetHistory %8.2f ms   git log --all %8.2f ms   ratio %.2f\n",
              entries, median(ours), median(git), median(ours) / median(git));

  auto fingerprint = [](ostrel::git_core::bench::ServedRepository& svc) {
    gitclient::v1::GetHistoryFingerprintRequest req;
    req.mutable_repo_id()->set_value(svc.id);
    gitclient::v1::GetHistoryFingerprintResponse resp;
    grpc::ClientContext rpc_ctx;
    if (!svc.client->stub().GetHistoryFingerprint(&rpc_ctx, req, &resp).ok())
      throw std::runtime_error("GetHistoryFingerprint failed");
  };
  std::vector<double> alone, page_beside, print_beside;
  for (int r = 0; r < runs; ++r) {
    {
      ostrel::git_core::bench::ServedRepository fresh(repo);
      auto t = Clock::now();
      fingerprint(fresh);
      alone.push_back(ms_since(t));
    }
    ostrel::git_core::bench::ServedRepository fresh(repo);
    auto t = Clock::now();
    std::thread other([&] {
      fingerprint(fresh);
      print_beside.push_back(ms_since(t));
    });
    fresh.history_page(page, "", "ALL");
    page_beside.push_back(ms_since(t));
    other.join();
  }
  std::printf("history fingerprint, cold service  %8.2f ms; asked with the page: page %8.2f ms, fingerprint %8.2f ms\n",
              median(alone), median(page_beside), median(print_beside));
  // The other reads an open asks for beside the page, each alone on a cold service.
  auto timed = [&](const char* what, auto call) {
    std::vector<double> took;
    for (int r = 0; r < runs; ++r) {
      ostrel::git_core::bench::ServedRepository fresh(repo);
      auto t = Clock::now();
      call(fresh);
      took.push_back(ms_since(t));
    }
    std::printf("%-28s cold service  %8.2f ms\n", what, median(took));
  };
  auto unary = [](auto method) {
    return [method](ostrel::git_core::bench::ServedRepository& svc) {
      grpc::ClientContext rpc_ctx;
      if (!method(svc, rpc_ctx).ok()) throw std::runtime_error("call failed");
    };
  };
  timed("ListSubmodules", unary([](auto& svc, grpc::ClientContext& c) {
          gitclient::v1::ListSubmodulesRequest req;
          req.mutable_repo_id()->set_value(svc.id);
          gitclient::v1::ListSubmodulesResponse resp;
          return svc.client->stub().ListSubmodules(&c, req, &resp);
        }));
  timed("GetConflictState", unary([](auto& svc, grpc::ClientContext& c) {
          gitclient::v1::GetConflictStateRequest req;
          req.mutable_repo_id()->set_value(svc.id);
          gitclient::v1::GetConflictStateResponse resp;
          return svc.client->stub().GetConflictState(&c, req, &resp);
        }));
  timed("GetAheadBehind", unary([](auto& svc, grpc::ClientContext& c) {
          gitclient::v1::AheadBehindRequest req;
          req.mutable_repo_id()->set_value(svc.id);
          gitclient::v1::AheadBehindResponse resp;
          return svc.client->stub().GetAheadBehind(&c, req, &resp);
        }));
  timed("GetStatusSnapshot", unary([](auto& svc, grpc::ClientContext& c) {
          gitclient::v1::StatusRequest req;
          req.mutable_repo_id()->set_value(svc.id);
          gitclient::v1::StatusUpdate resp;
          return svc.client->stub().GetStatusSnapshot(&c, req, &resp);
        }));
  return 0;
}
