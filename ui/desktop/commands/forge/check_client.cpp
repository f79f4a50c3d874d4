/*
 * Turns the user's trust settings into an HTTPS client for testing forge accounts, and shortens
 * reply text for display. build_forge_test_client checks the proxy setting once and keeps a copy
 * of the settings; each get then builds a fresh policy from that copy, so changed settings need a
 * new client. A failure before any usable response is an error, while a reply whose body broke off
 * still returns its status.
 */
#include "commands/forge/check_client.h"

#include "ostrel/common/forge.h"
#include "ostrel/common/http_client.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/trust.h"

namespace ostrel::desktop::commands::forge {

namespace {

constexpr char kUserAgent[] = "Ostrel-App/0.1 (+https://ostrel.dev)";
constexpr std::size_t kExcerptChars = 160;
// An account test reads one small record; a reply past this is not a forge's.
constexpr std::size_t kMaxReplyBytes = 64u << 20;

// An exact comparison against the accepted list, made on the scheme that parse_url reports.
bool is_proxy_scheme(const std::string& scheme) {
  for (const char* s : {"http", "https", "socks4", "socks4a", "socks5", "socks5h"})
    if (scheme == s) return true;
  return false;
}

}  // namespace

Result<ForgeTestClient> build_forge_test_client(const UiTrustConfig& trust) {
  ForgeTestClient client;
  client.trust_ = trust;
  if (trust.proxy_url) {
    // A blank proxy setting counts as no proxy, so proxy_ stays unset instead of failing to parse.
    std::string text(trim_unicode_white_space(*trust.proxy_url));
    if (!text.empty()) {
      if (text.find("://") == std::string::npos) text = "http://" + text;
      auto url = http::parse_url(text);
      if (auto* error = std::get_if<std::string>(&url))
        return Error{ErrorCode::kInvalidArgument, "Invalid proxy URL in trust settings: " + *error};
      const std::string& scheme = std::get<http::UrlParts>(url).scheme;
      if (!is_proxy_scheme(scheme))
        return Error{ErrorCode::kInvalidArgument,
                     "Invalid proxy URL in trust settings: unsupported proxy scheme " + bounded_quote(scheme)};
      client.proxy_ = text;
    }
  }
  return client;
}

Result<ForgeTestResponse> ForgeTestClient::get(const ForgeTestRequest& request) const {
  auto parsed = http::parse_url(request.url);
  if (auto* error = std::get_if<std::string>(&parsed))
    return Error{ErrorCode::kInvalidArgument, "builder error: " + *error};
  const http::UrlParts& url = std::get<http::UrlParts>(parsed);

  http::HttpPolicy policy;
  policy.schemes = "https";
  policy.connect_timeout = std::chrono::seconds(30);
  policy.total_timeout = std::chrono::seconds(30);
  policy.max_body_bytes = kMaxReplyBytes;
  policy.user_agent = kUserAgent;
  policy.proxy = proxy_;
  policy.system_proxy = trust_.use_system_proxy;
  // The setting is phrased as a disable switch and the policy as an enable switch, hence the
  // negation.
  policy.verify_peer = !trust_.disable_cert_validation;
  if (trust_.ca_bundle_path) policy.ca_file = *trust_.ca_bundle_path;
  policy.default_ca = trust_.use_system_ca;
  // Every pin that covers the server must match its leaf; checked in the handshake, so a
  // mismatching server never sees the request.
  std::vector<formats::PinnedCertSetting> pins;
  // A pin applies only when its port equals the URL's and its host covers the URL's host. A pin
  // for port 8443 plays no part in a request to port 443.
  for (const auto& pin : trust_.pinned_certs)
    if (pin.port == url.port_number && formats::pin_host_covers(pin.host, ascii_lower(url.host)))
      pins.push_back(formats::PinnedCertSetting{pin.host, pin.port, pin.sha256});
  if (!pins.empty()) {
    // The first function says that pins apply, which the filter above has already settled. The
    // second returns the failure text for the first digest that differs, or nothing to accept. It
    // captures the pins and host by value, so it does not depend on this function's locals.
    policy.pins = http::PinRule{
        [](const std::string&, std::uint16_t) { return true; },
        [pins, host = url.host](const std::string&, std::uint16_t,
                                const std::string& sha256) -> std::optional<std::string> {
          for (const auto& pin : pins)
            if (sha256 != pin.sha256)
              return formats::pin_failure_text(formats::PinCheck{formats::PinFailure::Mismatch, {}, sha256}, host, pin);
          return std::nullopt;
        }};
  }

  http::HttpRequest get{"GET", request.url, request.headers, {}};
  if (request.basic) get.headers.push_back(http::basic_authorization(request.basic->first, request.basic->second));
  auto outcome = http::send(get, policy);
  ForgeTestResponse response;
  // Three outcomes: a pin mismatch is a failed precondition, a failed body keeps the status and
  // sets body_error with an empty body, and other failures mean the forge was unavailable.
  if (auto* failure = std::get_if<http::HttpFailure>(&outcome)) {
    if (failure->kind == http::FailureKind::kPin) return Error{ErrorCode::kFailedPrecondition, failure->text};
    if (failure->kind != http::FailureKind::kBody) return Error{ErrorCode::kUnavailable, failure->text};
    response.status = static_cast<int>(failure->status);
    response.body_error = failure->text;
    return response;
  }
  http::HttpResponse& reply = std::get<http::HttpResponse>(outcome);
  response.status = static_cast<int>(reply.status);
  response.body = std::move(reply.body);
  return response;
}

// Walks the text one code point at a time and holds back each white space run until a visible
// character follows. Leading and trailing runs therefore vanish, and trailing space after exactly
// 160 characters adds no "...".
std::optional<std::string> trim_response_excerpt(std::string_view text) {
  std::string valid = lossy_utf8(text);
  std::string out;
  std::size_t chars = 0;
  bool more = false;
  bool pending_space = false;
  std::size_t i = 0;
  while (i < valid.size()) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    // The lead byte gives the sequence length. The reads below rely on lossy_utf8 having left only
    // complete sequences; raw input could run past the end.
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    // Keeps the payload bits of the lead byte. For C2 A0, len is 2 and the mask 0x1F, giving 2;
    // the next byte makes it 0xA0, a no-break space.
    char32_t cp = c < 0x80 ? c : c & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    if (is_unicode_white_space(cp)) {
      pending_space = !out.empty();
    } else {
      // A held space is counted together with the character after it. At 159 characters plus a
      // space, 161 exceeds 160, so the space is written and "..." follows.
      std::size_t need = pending_space ? 2 : 1;
      if (chars + need > kExcerptChars) {
        // The space that would have joined this piece counts too; past 160, only "..." shows it.
        if (pending_space && chars < kExcerptChars) out.push_back(' ');
        more = true;
        break;
      }
      if (pending_space) out.push_back(' ');
      chars += need;
      pending_space = false;
      out.append(valid, i, len);
    }
    i += len;
  }
  if (out.empty()) return std::nullopt;
  if (more) out += "...";
  return out;
}

}  // namespace ostrel::desktop::commands::forge
