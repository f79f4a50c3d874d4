// Where each backend service listens and where the gateway reaches it: the one table of their
// variables and default loopback ports, so no program writes a port of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

struct ServiceEndpoint {
  std::string_view program;          // "ostrel-git-core"
  std::string_view listen_variable;  // read by the service itself: a socket address
  std::string_view client_variable;  // read by the gateway (and other callers): an "http://" URL
  std::string_view host;             // default host, a loopback address
  std::uint16_t port;                // default port

  // "127.0.0.1:60051": the service's own default listen address.
  std::string default_listen_address() const { return std::string(host) + ":" + std::to_string(port); }
  // "http://127.0.0.1:60051": the default address callers connect to.
  std::string default_client_address() const { return "http://" + default_listen_address(); }
};

// Cred, indexer and search read one variable under the same name in both roles; git-core, the
// diff engine and the AI engine listen on a variable of their own.
inline constexpr ServiceEndpoint kGitCoreEndpoint{"ostrel-git-core", "OSTREL_GIT_CORE_ADDR", "OSTREL_REPO_ADDR",
                                                  "127.0.0.1", 60051};
inline constexpr ServiceEndpoint kDiffEngineEndpoint{"ostrel-diff-engine", "OSTREL_DIFF_ENGINE_ADDR",
                                                     "OSTREL_DIFF_ADDR", "127.0.0.1", 60052};
inline constexpr ServiceEndpoint kIndexerEndpoint{"ostrel-indexer", "OSTREL_INDEXER_ADDR", "OSTREL_INDEXER_ADDR",
                                                  "127.0.0.1", 60053};
inline constexpr ServiceEndpoint kSearchEndpoint{"ostrel-search", "OSTREL_SEARCH_ADDR", "OSTREL_SEARCH_ADDR",
                                                 "127.0.0.1", 60054};
inline constexpr ServiceEndpoint kAiEngineEndpoint{"ostrel-ai-engine", "OSTREL_AI_ENGINE_ADDR", "OSTREL_AI_ADDR",
                                                   "127.0.0.1", 60056};
inline constexpr ServiceEndpoint kCredEndpoint{"ostrel-cred", "OSTREL_CRED_ADDR", "OSTREL_CRED_ADDR", "127.0.0.1",
                                               60058};

// In the gateway's connect order.
inline constexpr std::array<const ServiceEndpoint*, 6> kBackendEndpoints = {
    &kGitCoreEndpoint, &kCredEndpoint, &kSearchEndpoint, &kDiffEngineEndpoint, &kIndexerEndpoint, &kAiEngineEndpoint};

// The variable's value when it is set and valid UTF-8 (the empty text included), else `fallback`.
std::string address_from_env(std::string_view variable, std::string_view fallback);

// The service's listen address as configured: its listen variable, else its default.
inline std::string listen_address_from_env(const ServiceEndpoint& e) {
  return address_from_env(e.listen_variable, e.default_listen_address());
}
// The address a caller connects to: the client variable, else the default "http://" URL.
inline std::string client_address_from_env(const ServiceEndpoint& e) {
  return address_from_env(e.client_variable, e.default_client_address());
}

}  // namespace ostrel
