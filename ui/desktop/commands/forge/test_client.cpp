/*
 * Provides the HTTPS client behind the forge account test, built on libcurl. Building a client
 * checks the proxy setting and keeps the trust settings; each get then sets up a fresh curl handle
 * from them and performs one request. Pins that cover the server are checked inside the TLS
 * handshake through an OpenSSL callback, which reports back through a PinState on get's stack. The
 * excerpt function shortens a response body to one line for error messages.
 */
#include "commands/forge/test_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>

#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"
#include "ostrel/common/trust.h"
#include "ostrel/common/utf8.h"

namespace ostrel::desktop::commands::forge {

namespace {

constexpr char kUserAgent[] = "Ostrel-App/0.1 (+https://ostrel.dev)";
constexpr std::size_t kExcerptChars = 160;
// The system's hashed certificate folder, kept beside a user's bundle when both are wanted.
constexpr char kSystemCaPath[] = "/etc/ssl/certs";

// What the handshake's verify step needs: the pins that cover the server, the validation switch,
// and what it found.
struct PinState {
  // Already filtered by host and port in get, so the callback compares digests only.
  std::vector<PinnedCertSetting> pins;
  std::string host;
  // When false, chain errors are overlooked but the pins still count.
  bool validate = true;
  std::optional<std::string> mismatch;  // the failure text of the first pin that did not match
};

// Reserved once per process. Storing and reading the PinState must use the same index, so both go
// through this function.
int pin_state_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// SHA-256 of the whole certificate as upper-case hex without separators; the byte 0xAF becomes
// "AF". Pins are compared as text and must have the same form. A missing certificate or a failed
// digest gives an empty string.
std::string leaf_digest(X509* cert) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!cert || X509_digest(cert, EVP_sha256(), md, &len) != 1) return {};
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

// Runs during the handshake, so a mismatching server never sees the request.
int verify_with_pins(int preverify_ok, X509_STORE_CTX* store) {
  // OpenSSL hands the callback just the store context, so the way back to our state leads from
  // there to the connection and on to its SSL_CTX.
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* state = ssl ? static_cast<PinState*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pin_state_index())) : nullptr;
  if (!state) return preverify_ok;
  // OpenSSL calls this for the certificates of the chain in turn; depth 0 is the server's own, the
  // one that is pinned.
  if (X509_STORE_CTX_get_error_depth(store) == 0) {
    std::string digest = leaf_digest(X509_STORE_CTX_get_current_cert(store));
    for (const auto& pin : state->pins) {
      // Every covering pin has to match, not just one of them.
      if (digest == pin.sha256) continue;
      PinCheck check{PinFailure::Mismatch, {}, digest};
      state->mismatch = pin_failure_text(check, state->host, pin);
      // Returning 0 aborts the handshake. The text is stored first because curl itself would
      // report no more than a general TLS error.
      return 0;
    }
  }
  // A matching pin does not replace chain validation: with validation on, a pinned certificate
  // from an untrusted issuer is still refused.
  return state->validate ? preverify_ok : 1;
}

CURLcode install_pin_check(CURL*, void* ssl_ctx, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  SSL_CTX_set_ex_data(ctx, pin_state_index(), user);
  // Peer mode even with validation off: the callback then decides, and only the pins can fail it.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verify_with_pins);
  return CURLE_OK;
}

std::size_t append_forge_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  // Returning any other count would make curl abort the transfer.
  return size * count;
}

struct ForgeUrl {
  std::string scheme, host;
  long port = 0;
};

// On failure the result is empty and, if error is given, it receives curl's reason.
std::optional<ForgeUrl> parse_forge_url(const std::string& text, std::string* error) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0);
  if (rc != CURLUE_OK) {
    if (error) *error = curl_url_strerror(rc);
    return std::nullopt;
  }
  ForgeUrl out;
  // Copies the part before freeing curl's buffer; a missing part gives an empty string.
  auto part = [&](CURLUPart which, unsigned flags) -> std::string {
    char* p = nullptr;
    if (curl_url_get(u.get(), which, &p, flags) != CURLUE_OK || !p) return {};
    std::string s(p);
    curl_free(p);
    return s;
  };
  out.scheme = ascii_lower(part(CURLUPART_SCHEME, 0));
  out.host = part(CURLUPART_HOST, 0);
  // With this flag a URL without a port yields its scheme's default, 443 for https, so pins can be
  // compared by port either way.
  std::string port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.port = port.empty() ? 0 : std::stol(port);
  return out;
}

// Expects the lower-case scheme that parse_forge_url returns.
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
    std::string text(trim_unicode_white_space(*trust.proxy_url));
    // A blank proxy setting counts as none, leaving the choice to use_system_proxy.
    if (!text.empty()) {
      if (text.find("://") == std::string::npos) text = "http://" + text;
      std::string error;
      auto url = parse_forge_url(text, &error);
      if (!url) return Error{ErrorCode::kInvalidArgument, "Invalid proxy URL in trust settings: " + error};
      if (!is_proxy_scheme(url->scheme))
        return Error{ErrorCode::kInvalidArgument,
                     "Invalid proxy URL in trust settings: unsupported proxy scheme " + bounded_quote(url->scheme)};
      client.proxy_ = text;
    }
  }
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    return Error{ErrorCode::kInternal, "Unable to build HTTP client: the HTTP library could not start"};
  return client;
}

Result<ForgeTestResponse> ForgeTestClient::get(const ForgeTestRequest& request) const {
  std::string url_error;
  // Parsed here for the host and port the pins are matched against; curl gets the original text.
  auto url = parse_forge_url(request.url, &url_error);
  if (!url) return Error{ErrorCode::kInvalidArgument, "builder error: " + url_error};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{ErrorCode::kInternal, "the HTTP client could not start"};
  CURL* c = curl.get();
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  for (const auto& h : request.headers) {
    curl_slist* next = curl_slist_append(headers.get(), h.c_str());
    if (!next) return Error{ErrorCode::kInternal, "the HTTP client could not add a header"};
    // Append returns the head of the same list, so a plain reset would free the list it is about
    // to hold. If append fails, the old list is still owned and gets freed.
    headers.release();
    headers.reset(next);
  }
  ForgeTestResponse response;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  // Custom headers (the token's) go to the server only, never to a proxy.
  curl_easy_setopt(c, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect comes back as its own status, so the token is not carried on to another address.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Bounds the whole transfer in seconds, connecting included.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
  // Keeps curl from using signals for time-outs, which would disturb other threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_forge_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response.body);
  if (request.basic) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, request.basic->first.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.basic->second.c_str());
  }

  if (proxy_) {
    curl_easy_setopt(c, CURLOPT_PROXY, proxy_->c_str());
    // An empty list overrides the no_proxy variable, so the configured proxy serves every host.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
  } else if (!trust_.use_system_proxy) {
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // also ignores the environment's proxies
  }

  if (trust_.disable_cert_validation) {
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (trust_.ca_bundle_path) {
    curl_easy_setopt(c, CURLOPT_CAINFO, trust_.ca_bundle_path->c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, trust_.use_system_ca ? kSystemCaPath : nullptr);
  } else if (!trust_.use_system_ca) {
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }

  // Must outlive curl_easy_perform, as the handshake callback holds a pointer to it.
  PinState pins;
  pins.host = url->host;
  pins.validate = !trust_.disable_cert_validation;
  for (const auto& pin : trust_.pinned_certs)
    if (pin.port == url->port && pin_host_covers(pin.host, ascii_lower(url->host)))
      pins.pins.push_back(PinnedCertSetting{pin.host, pin.port, pin.sha256});
  if (!pins.pins.empty()) {
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, install_pin_check);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &pins);
    // A reused connection would skip the handshake, and with it the pin check.
    curl_easy_setopt(c, CURLOPT_FRESH_CONNECT, 1L);
  }

  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Comes before the curl result, since a pin mismatch also makes the transfer fail and its own
  // text says more.
  if (pins.mismatch) return Error{ErrorCode::kFailedPrecondition, *pins.mismatch};
  // Once a status has arrived, a body that broke off or could not be decoded is not a failure: a
  // 401 with a truncated body is returned as 401 with body_error set. With no status, or after
  // other errors such as a time-out, the call fails.
  if (status == 0 || (rc != CURLE_OK && rc != CURLE_PARTIAL_FILE && rc != CURLE_RECV_ERROR &&
                      rc != CURLE_BAD_CONTENT_ENCODING))
    return Error{ErrorCode::kUnavailable, curl_easy_strerror(rc)};
  response.status = static_cast<int>(status);
  if (rc != CURLE_OK) response.body_error = curl_easy_strerror(rc);
  return response;
}

// Collapses each run of white space to one space, drops it at both ends and keeps at most 160
// characters, plus "..." if more followed. Text with nothing visible gives no excerpt.
std::optional<std::string> trim_response_excerpt(std::string_view text) {
  std::string valid = lossy_utf8(text);
  std::string out;
  std::size_t chars = 0;
  bool more = false;
  bool pending_space = false;
  std::size_t i = 0;
  while (i < valid.size()) {
    unsigned char c = static_cast<unsigned char>(valid[i]);
    // lossy_utf8 has made the text valid, so the lead byte alone gives the length and the bytes
    // after it can be read unchecked. E2 80 83 has length 3 and decodes to U+2003, a space.
    std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = c < 0x80 ? c : c & (0x3F >> (len - 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    if (is_unicode_white_space(cp)) {
      // The space is only remembered here and written once another character follows, which is how
      // trailing white space disappears.
      pending_space = !out.empty();
    } else {
      // Counts characters, not bytes. At 159 with a space pending, two more would make 161, so the
      // space is written and the text ends in "...".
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
