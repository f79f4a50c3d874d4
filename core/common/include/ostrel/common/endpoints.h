// Where each backend service listens and where the gateway reaches it: the one table of their
// variables and private socket names, so no program writes an address of its own.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel {

// By default every backend listens on a Unix socket in the run directory's "services" folder
// (mode 0700): a loopback port is open to every local user, and whoever binds it first would
// receive the service token and every request. A configured variable still names a loopback
// TCP address.
struct ServiceEndpoint {
  std::string_view program;          // "ostrel-git-core"
  std::string_view listen_variable;  // read by the service itself: a socket address
  std::string_view client_variable;  // read by the gateway (and other callers): an "http://" URL
  std::string_view socket_name;      // "git-core.sock", in the services folder
};

// Cred, indexer and search read one variable under the same name in both roles; git-core, the
// diff engine and the AI engine listen on a variable of their own.
inline constexpr ServiceEndpoint kGitCoreEndpoint{"ostrel-git-core", "OSTREL_GIT_CORE_ADDR", "OSTREL_REPO_ADDR",
                                                  "git-core.sock"};
inline constexpr ServiceEndpoint kDiffEngineEndpoint{"ostrel-diff-engine", "OSTREL_DIFF_ENGINE_ADDR",
                                                     "OSTREL_DIFF_ADDR", "diff-engine.sock"};
inline constexpr ServiceEndpoint kIndexerEndpoint{"ostrel-indexer", "OSTREL_INDEXER_ADDR", "OSTREL_INDEXER_ADDR",
                                                  "indexer.sock"};
inline constexpr ServiceEndpoint kSearchEndpoint{"ostrel-search", "OSTREL_SEARCH_ADDR", "OSTREL_SEARCH_ADDR",
                                                 "search.sock"};
inline constexpr ServiceEndpoint kAiEngineEndpoint{"ostrel-ai-engine", "OSTREL_AI_ENGINE_ADDR", "OSTREL_AI_ADDR",
                                                   "ai-engine.sock"};
inline constexpr ServiceEndpoint kCredEndpoint{"ostrel-cred", "OSTREL_CRED_ADDR", "OSTREL_CRED_ADDR", "cred.sock"};

// In the gateway's connect order.
inline constexpr std::array<const ServiceEndpoint*, 6> kBackendEndpoints = {
    &kGitCoreEndpoint, &kCredEndpoint, &kSearchEndpoint, &kDiffEngineEndpoint, &kIndexerEndpoint, &kAiEngineEndpoint};

// The prefix of a Unix-socket address ("unix:/abs/path"), as gRPC targets write it.
inline constexpr std::string_view kUnixAddressPrefix = "unix:";

// The run directory's folder of private sockets (not created here); empty when no home is known.
std::filesystem::path services_folder();

// "unix:<run dir>/services/git-core.sock": the service's default address, for both roles.
std::string private_service_address(const ServiceEndpoint& e);

// The variable's value when it is set and valid UTF-8 (the empty text included), else `fallback`.
std::string address_from_env(std::string_view variable, std::string_view fallback);

// The service's listen address as configured: its listen variable, else its private socket.
inline std::string listen_address_from_env(const ServiceEndpoint& e) {
  return address_from_env(e.listen_variable, private_service_address(e));
}
// The address a caller connects to: the client variable, else the private socket.
inline std::string client_address_from_env(const ServiceEndpoint& e) {
  return address_from_env(e.client_variable, private_service_address(e));
}

// What a backend listens on: its listen variable, when set and valid UTF-8, read as a numeric
// socket address ("127.0.0.1:60051", the parse error otherwise), else its private socket address.
Result<std::string> backend_listen_target(const ServiceEndpoint& e);

}  // namespace ostrel
