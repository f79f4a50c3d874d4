// The records of the security commands: signing keys, the trust settings and the key agents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::security {

// Three texts in a row, filled by position when keys are read or added, so the member order must
// hold. read_entries looks for these same field names in the saved file; a rename here alone would
// make existing files unreadable.
struct UiKeyEntry {
  std::string id;
  std::string label;
  std::string path;
  static constexpr auto fields() {
    using R = UiKeyEntry;
    return std::tuple{field("id", &R::id), field("label", &R::label), field("path", &R::path)};
  }
};

// The keys record: the three lists in this order.
struct UiKeysPayload {
  std::vector<UiKeyEntry> gpg;
  std::vector<UiKeyEntry> ssh;
  std::vector<UiKeyEntry> x509;
  static constexpr auto fields() {
    using R = UiKeysPayload;
    // These names are also the members parse_keys_text requires; the saved file is this record's
    // JSON, so both places must change together.
    return std::tuple{field("gpg", &R::gpg), field("ssh", &R::ssh), field("x509", &R::x509)};
  }
};

struct UiPinnedCert {
  std::string host;
  std::uint16_t port = 0;  // 0 means 443 to the reader
  std::string sha256;
  static constexpr auto fields() {
    using R = UiPinnedCert;
    return std::tuple{field("host", &R::host), field("port", &R::port), field("sha256", &R::sha256)};
  }
};

// The optional texts keep "not set" apart from an empty value.
struct UiTrustConfig {
  std::optional<std::string> ca_bundle_path;
  bool use_system_ca = false;
  std::optional<std::string> proxy_url;
  bool use_system_proxy = false;
  // A negative flag: the default false means that validation has not been switched off.
  bool disable_cert_validation = false;
  std::vector<UiPinnedCert> pinned_certs;
  static constexpr auto fields() {
    using R = UiTrustConfig;
    return std::tuple{field("ca_bundle_path", &R::ca_bundle_path),
                      field("use_system_ca", &R::use_system_ca),
                      field("proxy_url", &R::proxy_url),
                      field("use_system_proxy", &R::use_system_proxy),
                      field("disable_cert_validation", &R::disable_cert_validation),
                      field("pinned_certs", &R::pinned_certs)};
  }
};

// Comes in two shapes from the detectors: running with a socket and no message, or not running
// with a message and neither socket nor pid. Running means that the socket's path exists; nobody
// has connected to it.
struct AgentInfoPayload {
  bool running = false;
  std::optional<std::string> socket;
  // May be unset for a running agent, since some ways of finding the socket give no pid and an
  // unreadable one is dropped.
  std::optional<std::uint32_t> pid;
  std::optional<std::string> message;
  static constexpr auto fields() {
    using R = AgentInfoPayload;
    return std::tuple{field("running", &R::running), field("socket", &R::socket), field("pid", &R::pid),
                      field("message", &R::message)};
  }
};

}  // namespace ostrel::desktop::commands::security
