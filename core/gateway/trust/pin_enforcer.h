// Certificate-pin enforcement before forge requests: every pin covering the host must match the
// certificate the server presents; refusals are audited. The probe is shared (ostrel/formats/trust.h).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ostrel/formats/trust.h"
#include "trust/trust_audit.h"

namespace ostrel::gateway::trust {

struct TrustRefusal {
  std::string text;
  std::string cause;  // only for a TLS connector that could not be built
};

struct ProbeLimits {
  int connect_timeout_ms = 10000;  // a silent host must not stall the caller
  int read_timeout_ms = 10000;
};

class TrustEnforcer {
 public:
  TrustEnforcer(formats::TrustSettings settings, TrustAudit audit, ProbeLimits limits = {});

  const formats::TrustSettings& settings() const { return settings_; }

  // Checks an address before a forge request: only https addresses with a host are checked.
  std::optional<TrustRefusal> enforce_url(std::string_view url) const;
  // Every pin covering host and port must match the certificate the server presents.
  std::optional<TrustRefusal> enforce_host(std::string_view host, uint16_t port) const;
  // True when some pin covers host and port, so a request's own handshake must be checked too.
  bool has_pins_for(std::string_view host, uint16_t port) const;
  // Checks the leaf a request's own handshake presented (SHA-256, hex) against every pin covering
  // host and port; a mismatch is audited and refused like the probe's.
  std::optional<TrustRefusal> check_presented_leaf(std::string_view host, uint16_t port,
                                                   const std::string& digest) const;

 private:
  struct Cache {
    std::mutex mu;
    std::unordered_set<std::string> verified;
  };
  formats::TrustSettings settings_;
  TrustAudit audit_;
  ProbeLimits limits_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace ostrel::gateway::trust
