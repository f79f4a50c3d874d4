/*
 * Decides whether a request to a host and port may go ahead under the configured certificate pins.
 * There are two ways in: enforce_url and enforce_host run before a request and probe the server
 * themselves, while check_presented_leaf judges a digest the caller already has, without a
 * connection. has_pins_for tells whether a pin applies at all. The probe, host matching and
 * refusal texts come from the formats namespace; this code adds the audit lines and the set of
 * pins already verified, which only enforce_host reads and fills.
 */
#include "trust/pin_enforcer.h"

#include "ostrel/common/text.h"

namespace ostrel::gateway::trust {
namespace {

// Audit event names, by the step of the probe that failed.
const char* audit_event(formats::PinFailure failure) {
  // There is no default label, so compilers that warn about unhandled enum values will point here
  // when a new failure is added.
  switch (failure) {
    case formats::PinFailure::ConnectFailed: return "tls.pin.connect_failed";
    case formats::PinFailure::HandshakeFailed: return "tls.pin.handshake_failed";
    case formats::PinFailure::CertError: return "tls.pin.cert_error";
    case formats::PinFailure::CertMissing: return "tls.pin.cert_missing";
    case formats::PinFailure::DerError: return "tls.pin.der_error";
    case formats::PinFailure::Mismatch: return "tls.pin.mismatch";
    // Neither is audited: enforce_host returns on a connector failure before it records, and None
    // is no failure.
    case formats::PinFailure::None:
    case formats::PinFailure::Connector: break;
  }
  return "";
}

}  // namespace

// Nothing is normalised here, so pins must arrive in the form that pin_host_covers and the port
// comparison expect.
TrustEnforcer::TrustEnforcer(formats::TrustSettings settings, TrustAudit audit, ProbeLimits limits)
    : settings_(std::move(settings)), audit_(std::move(audit)), limits_(limits), cache_(std::make_shared<Cache>()) {}

// An empty result means "go on", also for text without "://", other schemes and addresses without
// a host. Only a malformed port is refused here.
std::optional<TrustRefusal> TrustEnforcer::enforce_url(std::string_view url) const {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  if (ascii_lower(url.substr(0, sep)) != "https") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port_text;
  // Handled before the plain colon search, which would cut an IPv6 address at its last colon.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    host = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
    if (close != std::string_view::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      port_text = authority.substr(close + 2);
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port_text = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  uint32_t port = 443;
  if (!port_text.empty()) {
    port = 0;
    for (char c : port_text) {
      // The range test follows each digit, so the value never passes 655359 and cannot overflow.
      if (c < '0' || c > '9' || (port = port * 10 + static_cast<uint32_t>(c - '0')) > 65535)
        return TrustRefusal{"invalid URL: " + bounded_quote(url), {}};
    }
  }
  return enforce_host(ascii_lower(host), static_cast<uint16_t>(port));
}

std::optional<TrustRefusal> TrustEnforcer::enforce_host(std::string_view raw_host, uint16_t port) const {
  if (settings_.disable_cert_validation || settings_.pinned_certs.empty()) return std::nullopt;
  std::string host = formats::normalize_pin_host(raw_host);
  if (host.empty()) return std::nullopt;
  for (const formats::PinnedCertSetting& pin : settings_.pinned_certs) {
    if (pin.port != port || !formats::pin_host_covers(pin.host, host)) continue;
    // Host, port and digest together: a changed digest or another host under the same wildcard
    // needs a probe of its own.
    std::string key = host + ":" + std::to_string(pin.port) + ":" + pin.sha256;
    {
      // Held for the lookup only, as the probe below may wait for its whole time-out.
      std::lock_guard lock(cache_->mu);
      if (cache_->verified.count(key)) continue;
    }
    formats::PinCheck check = formats::check_pin(
        host, pin, formats::PinProbeOptions{limits_.connect_timeout_ms, limits_.read_timeout_ms, true});
    // The one refusal with a cause. It returns before the audit, since no server was judged.
    if (check.failure == formats::PinFailure::Connector)
      return TrustRefusal{formats::pin_failure_text(check, host, pin), check.error};
    if (!check.ok()) {
      nlohmann::json details = {{"host", host}, {"port", pin.port}};
      if (check.failure == formats::PinFailure::Mismatch) {
        details["actual"] = check.digest;
        details["expected"] = pin.sha256;
      } else if (check.failure != formats::PinFailure::CertMissing) {
        details["error"] = check.error;
      }
      audit_.record(audit_event(check.failure), details);
      return TrustRefusal{formats::pin_failure_text(check, host, pin), {}};
    }
    std::lock_guard lock(cache_->mu);
    cache_->verified.insert(key);
  }
  return std::nullopt;
}

// Looks at settings only, with no connection, cache or audit. Disabled validation answers false
// even when a pin matches.
bool TrustEnforcer::has_pins_for(std::string_view raw_host, uint16_t port) const {
  if (settings_.disable_cert_validation) return false;
  std::string host = formats::normalize_pin_host(raw_host);
  for (const formats::PinnedCertSetting& pin : settings_.pinned_certs)
    if (pin.port == port && formats::pin_host_covers(pin.host, host)) return true;
  return false;
}

// Does not consult the verified set, so each call compares the digest afresh. The first covering
// pin that differs is audited and refused; when no pin covers the address, it passes.
std::optional<TrustRefusal> TrustEnforcer::check_presented_leaf(std::string_view raw_host, uint16_t port,
                                                                const std::string& digest) const {
  if (settings_.disable_cert_validation) return std::nullopt;
  std::string host = formats::normalize_pin_host(raw_host);
  // Both sides are lower-cased, so the caller may give the digest in either case. The audit line
  // and the refusal keep it as given.
  std::string actual = ascii_lower(digest);
  for (const formats::PinnedCertSetting& pin : settings_.pinned_certs) {
    if (pin.port != port || !formats::pin_host_covers(pin.host, host) || ascii_lower(pin.sha256) == actual) continue;
    // Built by hand because no probe ran, so that pin_failure_text words this refusal as it does
    // in enforce_host.
    formats::PinCheck check{formats::PinFailure::Mismatch, {}, digest};
    audit_.record(audit_event(formats::PinFailure::Mismatch),
                  nlohmann::json{{"host", host}, {"port", pin.port}, {"actual", digest}, {"expected", pin.sha256}});
    return TrustRefusal{formats::pin_failure_text(check, host, pin), {}};
  }
  return std::nullopt;
}

}  // namespace ostrel::gateway::trust
