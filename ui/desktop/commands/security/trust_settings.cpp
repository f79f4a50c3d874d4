#include "commands/security/trust_settings.h"

#include <system_error>

#include "commands/answer.h"
#include "commands/clients.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/text.h"
#include "ostrel/formats/trust.h"

namespace ostrel::desktop::commands::security {

namespace {

// The application's reading rules: both "use system" switches default to on.
formats::TrustFileRules app_trust_rules() {
  formats::TrustFileRules rules;
  rules.use_system_ca = true;
  rules.use_system_proxy = true;
  return rules;
}

UiTrustConfig from_settings(const formats::TrustSettings& s) {
  UiTrustConfig out;
  out.ca_bundle_path = s.ca_bundle_path;
  out.use_system_ca = s.use_system_ca;
  out.proxy_url = s.proxy_url;
  out.use_system_proxy = s.use_system_proxy;
  out.disable_cert_validation = s.disable_cert_validation;
  for (const auto& p : s.pinned_certs) out.pinned_certs.push_back(UiPinnedCert{p.host, p.port, p.sha256});
  return out;
}

Error reader_error(std::string text) { return Error{ErrorCode::kInvalidArgument, std::move(text)}; }

using formats::record_fields::invalid_type;
using formats::record_fields::read_value;

Result<UiPinnedCert> read_pin(const Json& v) {
  if (!v.is_object()) return reader_error(invalid_type(v, "struct UiPinnedCert"));
  UiPinnedCert pin;
  auto host = v.find("host");
  if (host == v.end()) return reader_error("missing field `host`");
  if (auto e = read_value(*host, pin.host)) return reader_error(*e);
  pin.port = 443;
  if (auto port = v.find("port"); port != v.end())
    if (auto e = read_value(*port, pin.port)) return reader_error(*e);
  auto digest = v.find("sha256");
  if (digest == v.end()) return reader_error("missing field `sha256`");
  if (auto e = read_value(*digest, pin.sha256)) return reader_error(*e);
  return pin;
}

}  // namespace

void get_trust(AppState&, CommandRequest req) { req.responder.ok(to_json(load_trust_config())); }

void set_trust(AppState&, CommandRequest req) {
  OSTREL_READ_ARG(value, Args(req.args, req.name).non_null("config"), req);
  auto config = read_trust_config(**value);
  if (!config)
    return req.responder.fail(invalid_argument_failure(arg_error("config", req.name, config.error().message)));
  auto saved = save_trust_config(*config);
  if (!saved) return req.responder.fail(failure_of(saved.error()));
  req.responder.ok(nullptr);
}

Result<std::filesystem::path> trust_config_path() {
  auto run = ui_run_dir();
  if (!run) return run.error();
  std::error_code ec;
  std::filesystem::create_directories(*run / "security", ec);
  if (ec) return Error{ErrorCode::kInternal, ec.message()};
  return *run / "security" / "trust.json";
}

UiTrustConfig load_trust_config() {
  auto rules = app_trust_rules();
  auto path = trust_config_path();
  if (!path) return from_settings(formats::default_trust_settings(rules));
  return from_settings(formats::load_trust_settings(*path, rules));
}

std::optional<UiPinnedCert> normalize_ui_pin(UiPinnedCert pin) {
  auto n =
      formats::normalize_pinned_cert(formats::PinnedCertSetting{std::move(pin.host), pin.port, std::move(pin.sha256)});
  if (!n) return std::nullopt;
  return UiPinnedCert{n->host, n->port, n->sha256};
}

Result<> save_trust_config(const UiTrustConfig& config) {
  UiTrustConfig copy = config;
  copy.pinned_certs.clear();
  for (const auto& pin : config.pinned_certs) {
    auto n = normalize_ui_pin(pin);
    // Dropping a pin the user entered would quietly weaken the policy they asked for.
    if (!n)
      return Error{ErrorCode::kInvalidArgument,
                   "Invalid certificate pin for host " + bounded_quote(pin.host) +
                       ": the SHA-256 digest must be 64 hexadecimal digits and the host must not be empty"};
    copy.pinned_certs.push_back(std::move(*n));
  }
  auto path = trust_config_path();
  if (!path) return path.error();
  // A file that does not read as settings is the person's to fix: rewriting it from the defaults
  // shown in its place would drop their pins.
  if (auto text = read_file(*path); text && !formats::parse_trust_settings(*text, app_trust_rules()))
    return Error{ErrorCode::kFailedPrecondition,
                 "The trust settings file " + path->string() +
                     " is not a valid settings file; it was left unchanged. Fix or remove it, then save again."};
  if (auto written = write_file_atomic(*path, indented_text(to_json(copy)), 0600); !written)
    return internal_error(std::string(os_reason_of(written.error())));
  return success();
}

Result<UiTrustConfig> read_trust_config(const Json& v) {
  if (!v.is_object()) return reader_error(invalid_type(v, "struct UiTrustConfig"));
  UiTrustConfig out;
  out.use_system_ca = true;
  out.use_system_proxy = true;
  for (const char* key : {"ca_bundle_path", "proxy_url"}) {
    auto it = v.find(key);
    if (it == v.end() || it->is_null()) continue;
    std::string text;
    if (auto e = read_value(*it, text)) return reader_error(*e);
    (std::string_view(key) == "ca_bundle_path" ? out.ca_bundle_path : out.proxy_url) = std::move(text);
  }
  struct Flag {
    const char* key;
    bool* slot;
  };
  for (Flag f : {Flag{"use_system_ca", &out.use_system_ca}, Flag{"use_system_proxy", &out.use_system_proxy},
                 Flag{"disable_cert_validation", &out.disable_cert_validation}}) {
    auto it = v.find(f.key);
    if (it == v.end()) continue;
    if (auto e = read_value(*it, *f.slot)) return reader_error(*e);
  }
  auto pins = v.find("pinned_certs");
  if (pins != v.end()) {
    if (!pins->is_array()) return reader_error(invalid_type(*pins, "a sequence"));
    for (const Json& p : *pins) {
      auto pin = read_pin(p);
      if (!pin) return pin.error();
      out.pinned_certs.push_back(std::move(*pin));
    }
  }
  return out;
}

}  // namespace ostrel::desktop::commands::security
