// ostrel-git-core: the git service (no arguments), one of the two short-lived modes git starts it
// in ("credential-helper", "policy-hook"), or the keeper the service starts for its children
// ("child-keeper").
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "service/hook_service.h"
#include "service/policy_service.h"
#include "service/repository_service.h"
#include "modes/credential_helper.h"
#include "context/context.h"
#include "modes/policy_hook.h"
#include "restore/after_restart.h"
#include "ostrel/common/child_keeper.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/heap.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/rpc/servers.h"

namespace {

// The signals that stop the service; blocked in every thread so one thread can wait for them.
const sigset_t& stop_signals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    return s;
  }();
  return set;
}

int serve() {
  using namespace ostrel::git_core;
  // Before any thread starts, so that every thread inherits the mask.
  pthread_sigmask(SIG_BLOCK, &stop_signals(), nullptr);
  ostrel::bound_heap_arenas();
  ostrel::init_logging("ostrel_git_core", "info,ostrel_git_core=debug");
  auto target = ostrel::backend_listen_target(ostrel::kGitCoreEndpoint);
  if (!target) {
    std::cerr << "invalid git-core address: " << target.error().message << "\n";
    return 1;
  }
  const std::string addr = *target;
  spdlog::info("git-core listening addr={}", addr);
  try {
    ServiceContext ctx;
    if (ostrel::Result<> ready = init_process_context(ctx); !ready) {
      std::cerr << "Error: " << ready.error().message << "\n";
      return 1;
    }
    // Before the first call: a retried clone must find its path free again.
    restore::recover_after_restart(ctx);
    service::RepositoryServiceImpl repository(ctx);
    service::WorktreeServiceImpl worktrees(ctx);
    service::SparseServiceImpl sparse(ctx);
    service::PartialCloneServiceImpl partial(ctx);
    service::MaintenanceServiceImpl maintenance(ctx);
    service::HookServiceImpl hooks(ctx);
    service::PolicyServiceImpl policy(ctx);
    auto started =
        ostrel::start_backend_server(addr, {&repository, &hooks, &worktrees, &sparse, &partial, &maintenance, &policy});
    if (!started) {
      std::cerr << "Error: " << started.error().message << "\n";
      return 1;
    }
    std::unique_ptr<grpc::Server> server = std::move(*started);
    // SIGTERM or SIGINT ends the service in order: the server stops taking calls, then the
    // context stops and joins its background work as it goes out of scope.
    std::jthread on_signal([&server] {
      int signal = 0;
      sigwait(&stop_signals(), &signal);
      spdlog::info("git-core stopping signal={}", signal);
      server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
    });
    server->Wait();
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "credential-helper") == 0)
    return ostrel::git_core::modes::run_credential_helper(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "policy-hook") == 0) return ostrel::git_core::modes::run_policy_hook(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], ostrel::kChildKeeperMode) == 0) return ostrel::run_child_keeper(STDIN_FILENO);
  return serve();
}
