// ostrel-indexer: follows one repository's working tree (and its external worktrees), publishes
// the changed paths once their events pause (at the latest every 750 ms) and streams them to
// GetSnapshot callers on a loopback address.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "ostrel/common/endpoints.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/servers.h"
#include "service/snapshot_service.h"
#include "state/event_loop.h"
#include "state/indexer_state.h"
#include "target/repo_target.h"
#include "watch/watcher.h"
#include "worktrees/tracker.h"

namespace {

namespace fs = std::filesystem;
using namespace ostrel::indexer;

// Once 1024 events are queued, a sender blocks until the event loop takes one, so a burst slows
// the producer instead of dropping events.
constexpr std::size_t kEventQueueCapacity = 1024;

int fail(const std::string& message) {
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  return EXIT_FAILURE;
}

}  // namespace

int main() {
  auto logger = ostrel::init_logging("ostrel_indexer", "info");

  auto target = target::resolve_repo_target();
  if (!target) return fail(target.error().message);
  fs::path root;
  std::string repo_id;
  // An error has already ended the start above; an empty optional leaves root and repo_id empty,
  // which the root.empty() tests below rely on.
  if (*target) {
    repo_id = (*target)->repo_id;
    std::error_code ec;
    root = fs::canonical((*target)->path, ec);
    // Resolving fails when the folder does not exist, for one; the path as found is then followed.
    if (ec) root = (*target)->path;
    spdlog::info("indexer starting repo_id={} root={}", repo_id, root.string());
  } else {
    spdlog::info("indexer starting without an active repository; the first snapshot request with a path hint sets it");
  }

  auto events = std::make_shared<watch::EventQueue>(kEventQueueCapacity);
  std::vector<fs::path> watch_list;
  if (!root.empty()) {
    watch_list.push_back(root);
    for (auto& p : worktrees::read_worktree_registry(repo_id)) watch_list.push_back(p);
  }

  auto parsed = ostrel::backend_listen_target(ostrel::kIndexerEndpoint);
  if (!parsed) return fail("parsing indexer address: " + parsed.error().message);

  // Owners in start order; destroyed in reverse, the threads joined before what they use.
  auto watcher = std::make_unique<watch::Watcher>(events, watch_list);
  state::SharedState shared(watcher->commands());
  // The watcher must exist by now: start sends it a watch command and waits for the answer, by
  // default up to 10 seconds. The tree is listed on this thread before the server starts, so the
  // first request already finds a snapshot.
  if (!root.empty()) shared.start(repo_id, root);
  service::IndexerApi api(shared);

  worktrees::WorktreeTracker tracker(shared, watcher->commands());
  std::jthread tracker_thread([&](std::stop_token st) { tracker.run(st); });
  // root stays the start-up folder even after a switch; record tries it only for paths outside the
  // active root.
  std::jthread loop_thread([&](std::stop_token st) { state::run_event_loop(shared, root, *events, st); });

  spdlog::info("indexer gRPC listening addr={}", *parsed);
  auto server = ostrel::start_backend_server(*parsed, {&api});
  if (!server) {
    events->close();
    return fail(server.error().message);
  }
  (*server)->Wait();
  api.stop();
  // Wakes a sender that waits for room: once the loop thread has ended, nothing takes events from
  // the queue any more.
  events->close();
  return EXIT_FAILURE;
}
