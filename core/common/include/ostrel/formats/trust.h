// Network trust settings ("security/trust.json" in the run directory, written by the desktop
// application) and the TLS probe that checks a certificate pin against the server itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace ostrel::formats {

struct PinnedCertSetting {
  std::string host;     // after normalisation: lower case, or "*." + domain
  uint16_t port = 443;  // 0 means 443 before normalisation
  std::string sha256;   // after normalisation: 64 upper-case hex digits
};

struct TrustSettings {
  std::optional<std::string> ca_bundle_path;
  bool use_system_ca = false;
  std::optional<std::string> proxy_url;
  bool use_system_proxy = false;
  bool disable_cert_validation = false;
  std::vector<PinnedCertSetting> pinned_certs;
};

// The programs reading the file do not agree on everything; each states its own rules.
struct TrustFileRules {
  // The two "use system" flags when the file leaves them out or cannot be used at all.
  bool use_system_ca = false;
  bool use_system_proxy = false;
  enum class Repeats {
    KnownKeys,       // a known key given twice in the settings or in a pin object rejects the file
    AnyTopLevelKey,  // any key given twice in the settings object rejects the file
  };
  Repeats repeats = Repeats::KnownKeys;
};

// The settings used whenever the file cannot be used.
TrustSettings default_trust_settings(const TrustFileRules& rules);

// The settings of the file's text as written (texts untrimmed, pins not normalised), or nothing
// when the text is not a valid settings record: not UTF-8, not JSON, a wrong type, a port out of
// range, a pin without host or sha256, a repeated key.
std::optional<TrustSettings> parse_trust_settings(std::string_view text, const TrustFileRules& rules);

// Trims the two texts (empty becomes absent) and normalises the pins, dropping unusable ones.
TrustSettings normalize_trust_settings(TrustSettings settings);

// Reads, parses and normalises the file; any problem with it gives the defaults. Logs nothing.
TrustSettings load_trust_settings(const std::filesystem::path& file, const TrustFileRules& rules);

// The pin with host normalised (normalize_pin_host), the fingerprint as 64 upper-case hex digits
// (white space and colons skipped) and port 0 turned into 443; nothing when the entry is unusable.
std::optional<PinnedCertSetting> normalize_pinned_cert(PinnedCertSetting pin);

// Trimmed, without double quotes at either end or slashes at the end, lower case.
std::string normalize_pin_host(std::string_view host);

// True when the pin host covers `host` ("*.example.com" covers example.com and every host below it).
bool pin_host_covers(std::string_view pin_host, std::string_view host);

// The port a URL names after its host; 443 (a pin's default) when it names none, so a pin for
// another port of the same host never stands in for the server the URL reaches. 0 for a port
// that is not a number up to 65535.
std::uint16_t pin_port_of_url(std::string_view url);

struct PinProbeOptions {
  int connect_timeout_ms = 10000;  // a silent host must not stall the caller
  int read_timeout_ms = 10000;
  bool os_error_codes = false;  // system error texts end in " (os error N)"
};

enum class PinFailure { None, Connector, ConnectFailed, HandshakeFailed, CertError, CertMissing, DerError, Mismatch };

struct PinCheck {
  PinFailure failure = PinFailure::None;
  std::string error;   // the words of the system or the TLS client, when the failure has them
  std::string digest;  // SHA-256 of the presented leaf certificate, once it was read
  bool ok() const { return failure == PinFailure::None; }
};

// Connects to host:pin.port directly, reads the leaf certificate without validating it (the pin
// is the check) and compares its SHA-256 with the pin's. A SIGPIPE raised meanwhile is discarded.
PinCheck check_pin(std::string_view host, const PinnedCertSetting& pin, const PinProbeOptions& options);

// The failure's message: "TLS_PIN.CONNECT_FAILED: host:port -> error", "TLS pin mismatch for ...",
// "building TLS connector" and so on.
std::string pin_failure_text(const PinCheck& check, std::string_view host, const PinnedCertSetting& pin);

// Environment changes for a git child: a value sets the variable, none removes it.
using EnvEdits = std::vector<std::pair<std::string, std::optional<std::string>>>;
// The environment every git child that may reach the network gets from the trust settings:
// certificate checks, CA bundle and proxy, set or removed so the caller's own never leak through.
void apply_trust_env(EnvEdits& env, const TrustSettings& settings);

}  // namespace ostrel::formats
