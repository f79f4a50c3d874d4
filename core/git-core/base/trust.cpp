/*
 * Reduces remote URLs to host and port pairs and probes the certificate pins that cover them. Both
 * enforcing functions succeed at once when validation is disabled or no pin is set; otherwise they
 * collect pairs through add_remote and hand them to enforce_for_hosts. The pairs sit in a set, so
 * remotes sharing a server cost one probe per matching pin. The first failed probe ends the check
 * and its text becomes the error.
 */
#include "base/trust.h"

#include <spdlog/spdlog.h>

#include <set>
#include <vector>

#include "base/config_scan.h"
#include "base/libgit2.h"
#include "ostrel/base/utf8.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core {
namespace {

// Neither a silent host nor a stalled handshake may hold a git command for long; system errors
// are reported in their plain words.
constexpr formats::PinProbeOptions kProbeOptions{10000, 10000, false};

}  // namespace

std::filesystem::path trust_store_path(const std::filesystem::path& run_dir) {
  return run_dir / "security" / "trust.json";
}

formats::TrustSettings load_trust_settings(const std::filesystem::path& run_dir) {
  return ostrel::formats::load_trust_settings(trust_store_path(run_dir), kTrustFileRules);
}

std::optional<std::string> remote_url_host(const std::string& url_in) {
  std::string url = std::string(trim_unicode_white_space(url_in));
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // "scheme:" with a letter first and then letters, digits, "+", "-" or ".".
  std::size_t colon = url.find(':');
  // An "@" cannot occur in a scheme, so "git@host:path" fails the scan below and is read as
  // scp-like further down.
  bool has_scheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  for (std::size_t i = 0; has_scheme && i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') has_scheme = false;
  }
  if (has_scheme) {
    std::string rest = url.substr(colon + 1);
    if (rest.rfind("//", 0) != 0) return std::nullopt;  // no authority, no host
    std::string authority =
        rest.substr(2, rest.find_first_of("/?#\\", 2) == std::string::npos ? std::string::npos
                                                                           : rest.find_first_of("/?#\\", 2) - 2);
    // Cut at the last "@", so that user information holding an "@" itself does not end up in the
    // host.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    // A bracketed IPv6 host has colons of its own and must not be cut at the first one; the
    // brackets stay, so "[::1]:8443" gives "[::1]".
    if (!authority.empty() && authority.front() == '[') {
      auto close = authority.find(']');
      if (close == std::string::npos) return std::nullopt;
      host = authority.substr(0, close + 1);
    } else {
      host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return lower(host);
  }
  auto at = url.find('@');
  if (at == std::string::npos) return std::nullopt;
  auto c = url.find(':', at + 1);
  // An empty host is refused. For "git@Host:a/b", at is 3 and c is 8, so the four characters from
  // index 4 are taken.
  if (c == std::string::npos || c == at + 1) return std::nullopt;
  return lower(url.substr(at + 1, c - at - 1));
}

Result<> probe_pin(const std::string& host, const formats::PinnedCertSetting& pin) {
  formats::PinCheck check = formats::check_pin(host, pin, kProbeOptions);
  if (!check.ok()) return internal_error(formats::pin_failure_text(check, host, pin));
  return success();
}

namespace {

using HostPort = std::pair<std::string, std::uint16_t>;

void add_remote(std::set<HostPort>& hosts, const std::string& url) {
  // A URL without a host, such as a local path, adds nothing.
  if (auto h = remote_url_host(url)) hosts.emplace(std::move(*h), formats::pin_port_of_url(url));
}

// The probe goes to the remote's own host, not to the pin's, since one pin may cover several
// hosts. Ports must be equal as well. A pin that matches no remote is only logged and does not
// fail the command.
Result<> enforce_for_hosts(const std::set<HostPort>& hosts, const formats::TrustSettings& settings) {
  if (hosts.empty()) return success();
  for (const auto& pin : settings.pinned_certs) {
    bool matched = false;
    for (const auto& [host, port] : hosts) {
      if (port != pin.port || !formats::pin_host_covers(pin.host, host)) continue;
      matched = true;
      if (auto r = probe_pin(host, pin); !r) return r;
    }
    if (!matched) spdlog::warn("TLS pin no remote match: {}", pin.host);
  }
  return success();
}

}  // namespace

Result<> enforce_pinned_certs_for_urls(const std::vector<std::string>& urls, const formats::TrustSettings& settings) {
  if (settings.disable_cert_validation || settings.pinned_certs.empty()) return success();
  std::set<HostPort> hosts;
  for (const auto& u : urls) add_remote(hosts, u);
  if (hosts.empty()) return success();
  return enforce_for_hosts(hosts, settings);
}

Result<> enforce_pinned_certs(const std::filesystem::path& repo, const formats::TrustSettings& settings) {
  if (settings.disable_cert_validation || settings.pinned_certs.empty()) return success();
  auto opened = open_repository(repo);
  if (!opened) return internal_error("opening repository for TLS pinning: " + repo.string());
  std::set<HostPort> hosts;
  std::vector<std::string> names;
  git_config* raw = nullptr;
  // All later reads use one snapshot, so a config edit made meanwhile cannot mix old and new
  // values.
  if (git_repository_config_snapshot(&raw, opened->get()) != 0) {
    git_error_clear();
    return internal_error("opening repository for TLS pinning: " + repo.string());
  }
  ConfigPtr cfg(raw);
  if (list_remote_names(opened->get(), &names) == 0) {
    // Every address git may reach for a remote: each of its urls (git fetches from the first and
    // pushes to all), as insteadOf and pushInsteadOf rewrite them, and each pushurl.
    for (const std::string& name : names) {
      if (!is_valid_utf8(name)) continue;
      const std::string key = "remote." + name;
      for (const std::string& url : config_values(cfg.get(), key + ".url")) {
        // Each url is added once per rewrite, as fetch and push may reach different servers; where
        // neither rule changes it, the set keeps a single entry.
        for (std::string_view suffix : {".insteadof", ".pushinsteadof"}) {
          std::string rewritten = rewrite_remote_url(cfg.get(), url, suffix);
          if (is_valid_utf8(rewritten)) add_remote(hosts, rewritten);
        }
      }
      for (const std::string& url : config_values(cfg.get(), key + ".pushurl"))
        if (is_valid_utf8(url)) add_remote(hosts, url);
    }
  }
  return enforce_for_hosts(hosts, settings);
}

}  // namespace ostrel::git_core
