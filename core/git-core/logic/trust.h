// Network trust settings ("security/trust.json" in the run directory, written by the desktop
// application) and certificate pins probed with a TLS connection of our own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic/utils.h"

namespace ostrel::git_core {

struct PinnedCert {
  std::string host;     // lower case, or "*." + domain
  uint32_t port = 443;  // 0 means 443 before normalisation
  std::string sha256;   // after normalisation: 64 upper-case hex digits
};

struct TrustSettings {
  std::optional<std::string> ca_bundle_path;
  bool use_system_ca = true;
  std::optional<std::string> proxy_url;
  bool use_system_proxy = true;
  bool disable_cert_validation = false;
  std::vector<PinnedCert> pinned_certs;
};

std::filesystem::path trust_store_path(const std::filesystem::path& run_dir);

// Parses the settings text; none when the whole file is unreadable (bad JSON, a duplicate key in
// the settings object, a wrong type, a port out of range, a pin without host or sha256).
std::optional<TrustSettings> parse_trust_settings(const std::string& text);

// The settings of the run directory, normalised; the defaults when the file is missing or unreadable.
TrustSettings load_trust_settings(const std::filesystem::path& run_dir);

std::optional<PinnedCert> normalize_pinned_cert(const PinnedCert& pin);

// Environment changes for a git child: a value sets the variable, none removes it.
using EnvEdits = std::vector<std::pair<std::string, std::optional<std::string>>>;
void apply_trust_env(EnvEdits& env, const TrustSettings& settings);

// Host of a remote URL (lower case), also of the scp-like "user@host:path"; none for local paths.
std::optional<std::string> remote_url_host(const std::string& url);

// Whether `host` is covered by a pin's host ("*.example.com" covers example.com and a.example.com).
bool pin_covers_host(const std::string& pin_host, const std::string& host);

// Probes one pinned server: connects (with a time limit), handshakes, compares the SHA-256 of
// the leaf certificate. Success or the failure text.
Expected<> probe_pin(const std::string& host, const PinnedCert& pin);

// Checks every pin against the hosts of the repository's remotes (or of `urls` when the
// repository does not exist yet, as for a clone).
Expected<> enforce_pinned_certs(const std::filesystem::path& repo, const TrustSettings& settings);
Expected<> enforce_pinned_certs_for_urls(const std::vector<std::string>& urls, const TrustSettings& settings);

}  // namespace ostrel::git_core
