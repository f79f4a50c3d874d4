// ostrel-search: answers GlobalSearch over a registered repository's paths, commits and
// references on a loopback address, to callers that present the service token.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ostrel/common/endpoints.h"
#include "ostrel/common/listen_address.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/git/handles.h"
#include "query/global_search.h"

int main() {
  auto logger = ostrel::init_logging("ostrel_search", "error");
  ostrel::git::ensure_libgit2();
  // Building a commit list reads every commit once: a small object cache is enough, and keeps
  // the build's high-water mark down.
  git_libgit2_opts(GIT_OPT_SET_CACHE_MAX_SIZE, static_cast<ssize_t>(16) << 20);

  auto parsed = ostrel::backend_listen_target(ostrel::kSearchEndpoint);
  if (!parsed) {
    std::fprintf(stderr, "invalid OSTREL_SEARCH_ADDR: %s\n", parsed.error().message.c_str());
    return EXIT_FAILURE;
  }
  spdlog::info("search service starting addr={}", *parsed);

  ostrel::search::query::SearchSvc service(ostrel::real_time());
  auto server = ostrel::start_backend_server(*parsed, {&service});
  if (!server) {
    std::fprintf(stderr, "Error: %s\n", server.error().message.c_str());
    return EXIT_FAILURE;
  }
  (*server)->Wait();
  spdlog::warn("search service shutting down");
  return EXIT_SUCCESS;
}
