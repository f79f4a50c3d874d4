// Certificate-pin enforcement before forge requests, with its audit log. The settings file and the
// probe are shared (ostrel/common/trust.h).
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "ostrel/common/trust.h"

namespace ostrel::gateway {

// The gateway's reading of the file: absent "use system" flags are false, and only known keys
// given twice reject it.
inline constexpr TrustFileRules kTrustFileRules{};

// The settings of the file's text, or nothing when the text is not a valid settings record.
// Pins are returned as written (not yet normalised).
std::optional<TrustSettings> parse_trust_settings(std::string_view text);

// Reads and normalises the file; any problem with it gives the defaults. Never fails, logs nothing.
TrustSettings load_trust_settings(const std::filesystem::path& file);

struct TrustRefusal {
  std::string text;
  std::string cause;  // only for a TLS connector that could not be built
};

// Where pin refusals are recorded (one JSON object per line).
struct TrustAudit {
  std::filesystem::path file;
  // `details` keys are written in alphabetical order.
  void record(const std::string& event, const nlohmann::json& details) const;
};

struct ProbeLimits {
  int connect_timeout_ms = 10000;  // a silent host must not stall the caller
  int read_timeout_ms = 10000;
};

class TrustEnforcer {
 public:
  TrustEnforcer(TrustSettings settings, TrustAudit audit, ProbeLimits limits = {});

  const TrustSettings& settings() const { return settings_; }

  // Checks an address before a forge request: only https addresses with a host are checked.
  std::optional<TrustRefusal> enforce_url(std::string_view url) const;
  // Every pin covering host and port must match the certificate the server presents.
  std::optional<TrustRefusal> enforce_host(std::string_view host, uint16_t port) const;

 private:
  struct Cache {
    std::mutex mu;
    std::unordered_set<std::string> verified;
  };
  TrustSettings settings_;
  TrustAudit audit_;
  ProbeLimits limits_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace ostrel::gateway
