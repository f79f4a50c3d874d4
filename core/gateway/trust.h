// Trust settings ("security/trust.json") and certificate-pin enforcement with its audit log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace ostrel::gateway {

struct PinnedCertSetting {
  std::string host;
  uint16_t port = 443;
  std::string sha256;
};

struct TrustSettings {
  std::optional<std::string> ca_bundle_path;
  bool use_system_ca = false;
  std::optional<std::string> proxy_url;
  bool use_system_proxy = false;
  bool disable_cert_validation = false;
  std::vector<PinnedCertSetting> pinned_certs;
};

// The settings of the file's text, or nothing when the text is not a valid settings record.
// Pins are returned as written (not yet normalised).
std::optional<TrustSettings> parse_trust_settings(std::string_view text);

// Reads and normalises the file; any problem with it gives the defaults. Never fails, logs nothing.
TrustSettings load_trust_settings(const std::filesystem::path& file);

// The pin with host trimmed, unquoted, without trailing slashes and lower-cased, the fingerprint as
// 64 upper-case hex digits and port 0 turned into 443; nothing when the entry is unusable.
std::optional<PinnedCertSetting> normalize_pinned_cert(PinnedCertSetting pin);

// The host as pins are matched against it (same steps as a pin's host).
std::string normalize_pin_host(std::string_view host);

// True when the pin host covers `host` ("*.example.com" covers example.com and every host below it).
bool pin_host_covers(std::string_view pin_host, std::string_view host);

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
