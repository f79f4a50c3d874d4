// ostrel-diff-engine: serves DiffService (line and semantic diffs of one file) on a
// loopback address, to callers that present the service token.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "service/diff_engine.h"
#include "service/heap.h"
#include "ostrel/git/handles.h"
#include "ostrel/common/endpoints.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/servers.h"

int main() {
  // Comes before anything that starts threads, because the cap on arenas does not remove arenas
  // that already exist.
  ostrel::diff_engine::service::configure_heap();
  auto logger = ostrel::init_logging("ostrel_diff_engine", "error");
  // The request handlers open repositories through libgit2, so it must be ready before the server
  // accepts calls.
  ostrel::git::ensure_libgit2();

  auto target = ostrel::backend_listen_target(ostrel::kDiffEngineEndpoint);
  if (!target) {
    std::fprintf(stderr, "valid diff-engine address: %s\n", target.error().message.c_str());
    return EXIT_FAILURE;
  }
  const std::string address = *target;

  ostrel::diff_engine::service::DiffEngine engine;
  auto started = ostrel::start_backend_server(address, {&engine});
  if (!started) {
    std::fprintf(stderr, "%s\n", started.error().message.c_str());
    return EXIT_FAILURE;
  }
  std::unique_ptr<grpc::Server> server = std::move(*started);
  spdlog::info("diff-engine listening addr={}", address);
  // Declared last and so destroyed first: its thread is joined while `engine`, which the lambda
  // holds by reference, still exists. For the same reason `engine` stands before `server`, which
  // calls into it.
  ostrel::diff_engine::service::HeapTrimmer trimmer([&engine] { return engine.finished_requests(); },
                                                    std::chrono::seconds(1));
  server->Wait();
  return EXIT_SUCCESS;
}
