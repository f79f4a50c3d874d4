/*
 * Performs the forges' GET requests, following redirects itself instead of leaving them to
 * libcurl. HttpClient::get notes the origin of the first URL, then runs one fresh curl handle per
 * hop and compares each redirect target with that origin. For an https host with pins it hooks
 * verify_with_pin into the TLS handshake through install_pin_check. The hook and get() share a
 * PinContext on the stack, which carries the expected host in and the refusal text out. Transfer
 * errors and pin refusals come back as HttpFailure, while an HTTP error status is still an
 * HttpResponse.
 */
#include "forge/http_client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <variant>

#include "ostrel/common/text.h"

namespace ostrel::gateway::forge {
namespace {

// Compared field by field to decide whether a redirect may be followed, so scheme and host are
// stored in lower case and the port is filled in.
struct Origin {
  std::string scheme, host;
  long port = 0;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<Origin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    // CURLU_DEFAULT_PORT supplies the scheme's port when the URL names none, so an https URL with
    // ":443" and one without it compare equal.
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      out = Origin{ascii_lower(scheme), ascii_lower(host), std::atol(port)};
    // These strings belong to the caller. curl_free accepts null, so parts that were not reached
    // need no test.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

// What the handshake callback needs; lives on the stack of one transfer.
struct PinContext {
  const trust::TrustEnforcer* trust = nullptr;
  std::string host;
  uint16_t port = 443;
  // Filled by verify_with_pin and read by get() after the transfer; it tells a pin refusal apart
  // from other TLS failures.
  std::optional<std::string> refusal;
};

// Replaces OpenSSL's chain verification, so it must run X509_verify_cert itself. The pin is an
// extra condition: a chain that fails is turned down before the pin is looked at. Returning 1
// accepts the certificate and 0 refuses it.
int verify_with_pin(X509_STORE_CTX* store, void* arg) {
  auto* pin = static_cast<PinContext*>(arg);
  int ok = X509_verify_cert(store);
  if (ok != 1) return ok;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned char* der = nullptr;
  // With der null, i2d_X509 allocates the buffer, which OPENSSL_free must release; that happens
  // right after hashing, ahead of the early return for a failed digest.
  int len = leaf ? i2d_X509(leaf, &der) : -1;
  if (len <= 0) {
    pin->refusal = "TLS pin check failed: no certificate for " + pin->host;
    return 0;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  bool digested = EVP_Digest(der, static_cast<size_t>(len), md, &md_len, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!digested) {
    pin->refusal = "TLS pin check failed: SHA-256 failed for " + pin->host;
    return 0;
  }
  // The digest is written as upper-case hex, high half first: byte 0xA7 becomes "A7", and SHA-256
  // gives 64 characters.
  static const char* hex = "0123456789ABCDEF";
  std::string digest;
  for (unsigned i = 0; i < md_len; ++i) {
    digest.push_back(hex[md[i] >> 4]);
    digest.push_back(hex[md[i] & 15]);
  }
  if (auto refusal = pin->trust->check_presented_leaf(pin->host, pin->port, digest)) {
    pin->refusal = refusal->text;
    // The chain itself verified, so a reason is recorded to go with the refusal.
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  return 1;
}

// libcurl calls this with its SSL_CTX before the handshake; arg is the PinContext set through
// CURLOPT_SSL_CTX_DATA.
CURLcode install_pin_check(CURL*, void* ssl_ctx, void* arg) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(ssl_ctx), verify_with_pin, arg);
  return CURLE_OK;
}

// libcurl aborts the transfer if the returned count differs from what it delivered. Appending by
// length keeps zero bytes in the body.
size_t collect_body(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

size_t collect_header(char* data, size_t size, size_t n, void* out) {
  std::string_view line(data, size * n);
  auto* headers = static_cast<std::map<std::string, std::string>*>(out);
  if (line.starts_with("HTTP/")) headers->clear();  // a new response (after a redirect)
  // Splitting at the first colon leaves later ones in the value, as in a Location URL. The blank
  // line that ends the headers has no colon and is passed over.
  auto colon = line.find(':');
  if (colon != std::string_view::npos)
    (*headers)[ascii_lower(line.substr(0, colon))] = std::string(trim_ascii_white_space(line.substr(colon + 1)));
  return size * n;
}

// Frees the handle on every return out of the loop in get(), and at the end of each hop.
struct EasyHandle {
  CURL* h = curl_easy_init();
  ~EasyHandle() {
    if (h) curl_easy_cleanup(h);
  }
};
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

}  // namespace

const char* HttpClient::user_agent() { return "Ostrel-Gateway/0.1 (+https://ostrel.dev)"; }

HttpClient::HttpClient(std::shared_ptr<const trust::TrustEnforcer> trust, HttpOptions options)
    : trust_(std::move(trust)), options_(std::move(options)) {
  // Once per process, before the first handle; a function-local static makes that race-free.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

std::variant<HttpResponse, HttpFailure> HttpClient::get(const std::string& first_url,
                                                        const std::vector<std::string>& headers) const {
  std::optional<Origin> origin = origin_of(first_url);
  if (!origin) return HttpFailure{"invalid request URL"};
  std::string url = first_url;
  for (int hop = 0;; ++hop) {
    // A new handle each time round, so no option or pin carries over from the previous hop. The
    // time limits therefore apply per hop, not to the whole call.
    EasyHandle easy;
    if (!easy.h) return HttpFailure{"could not create an HTTP handle"};
    CURL* h = easy.h;
    HeaderList list;
    for (const auto& line : headers) list.list = curl_slist_append(list.list, line.c_str());
    HeaderList connect_to;
    for (const auto& entry : options_.connect_to) connect_to.list = curl_slist_append(connect_to.list, entry.c_str());
    HttpResponse response;
    PinContext pin;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.list);
    curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent());
    // Redirects stay off in libcurl so that the origin test below sees each target before the
    // headers are sent to it.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options_.connect_timeout_ms);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options_.request_timeout_ms);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);
    if (connect_to.list) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.list);
    if (trust_) {
      const TrustSettings& s = trust_->settings();
      if (s.disable_cert_validation) {
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
      }
      if (s.ca_bundle_path) curl_easy_setopt(h, CURLOPT_CAINFO, s.ca_bundle_path->c_str());
      // An explicit proxy comes first. Without one, and with the system proxy not wanted, "*"
      // turns proxies off, including those libcurl would take from environment variables.
      if (s.proxy_url) curl_easy_setopt(h, CURLOPT_PROXY, s.proxy_url->c_str());
      else if (!s.use_system_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    } else {
      curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }
    // Set after the trust settings because the later CURLOPT_CAINFO replaces the earlier one.
    if (!options_.extra_ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.extra_ca_file.c_str());
    std::optional<Origin> here = origin_of(url);
    // Plain http has no certificate to compare, and hosts without pins keep libcurl's usual
    // verification.
    if (trust_ && here && here->scheme == "https" && trust_->has_pins_for(here->host, static_cast<uint16_t>(here->port))) {
      pin.trust = trust_.get();
      pin.host = here->host;
      pin.port = static_cast<uint16_t>(here->port);
      curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, install_pin_check);
      curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &pin);
    }
    CURLcode rc = curl_easy_perform(h);
    // Looked at before rc, since a refused pin also makes the handshake fail and curl's general
    // message would hide the reason.
    if (pin.refusal) return HttpFailure{*pin.refusal, true};
    if (rc != CURLE_OK) return HttpFailure{curl_easy_strerror(rc)};
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    // 304 lies in the redirect range but names no new location, so it is returned like any final
    // answer.
    if (response.status < 300 || response.status > 399 || response.status == 304) return response;
    char* target = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
    std::optional<Origin> next = target ? origin_of(target) : std::nullopt;
    // Custom headers such as PRIVATE-TOKEN would travel to any host a redirect names.
    if (!next || !(*next == *origin) || hop >= 5) {
      response.redirect_refused = true;
      return response;
    }
    // target belongs to the curl handle, so it is copied before the handle is cleaned up at the
    // end of this pass.
    url = target;
  }
}

}  // namespace ostrel::gateway::forge
