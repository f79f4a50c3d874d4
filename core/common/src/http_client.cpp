/*
 * Sends an HTTP request through libcurl and returns either the response or a failure sorted by
 * kind. send follows redirects itself, with a new handle for each hop, so that schemes, origin,
 * headers, remaining time and certificate pins are settled again for every target. During a
 * transfer libcurl calls the free functions here, which leave their findings in structs on send's
 * stack. send reads those findings before libcurl's own result code. Origins, compared through
 * parse_url, decide whether the request's headers and body may go along.
 */
#include "ostrel/common/http_client.h"

#include <curl/curl.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"

namespace ostrel::http {
namespace {

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct Origin {
  std::string scheme, host;
  long port = 0;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  auto parts = parse_url(url);
  auto* p = std::get_if<UrlParts>(&parts);
  if (!p) return std::nullopt;
  return Origin{p->scheme, ascii_lower(p->host), p->port_number};
}

// What the handshake callback needs; lives on the stack of one transfer.
struct PinContext {
  const PinRule* rule = nullptr;
  std::string host;
  std::uint16_t port = 443;
  bool verify_chain = true;
  // Set only when the pin check itself fails, which is how send tells a pin failure from an
  // ordinary TLS one.
  std::optional<std::string> refusal;
};

int verify_with_pin(X509_STORE_CTX* store, void* arg) {
  auto* pin = static_cast<PinContext*>(arg);
  int ok = X509_verify_cert(store);
  // With chain checks on, a bad chain ends here with no refusal set, so it is reported as a
  // transport failure and the pin is not consulted.
  if (ok != 1 && pin->verify_chain) return ok;
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  unsigned char* der = nullptr;
  // With a null pointer i2d_X509 allocates the buffer itself, so it has to be released with
  // OPENSSL_free. The leaf is only borrowed from the store and must not be freed.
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
  // The digest covers the whole DER certificate, not just its key, so a renewed certificate has a
  // new one. SHA-256 gives 32 bytes, hence 64 upper-case hex digits for the rule to compare.
  const std::string digest = hex_encode(std::string_view(reinterpret_cast<const char*>(md), md_len), HexCase::upper);
  if (auto refusal = pin->rule->check(pin->host, pin->port, digest)) {
    pin->refusal = std::move(*refusal);
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
  }
  if (ok != 1) X509_STORE_CTX_set_error(store, X509_V_OK);  // chain checks are off: only the pin counts
  return 1;
}

// The policy's check of a new connection; the refusal, when there is one, is kept for the answer.
struct ConnectionCheck {
  const std::function<std::optional<std::string>(const std::string&, long)>* check;
  std::optional<std::string> refusal;
};

int run_connection_check(void* arg, char* peer_ip, char*, int peer_port, int) {
  auto* c = static_cast<ConnectionCheck*>(arg);
  // libcurl asks once the connection is up but before the request is sent, so an abort here keeps
  // headers and body from going out.
  c->refusal = (*c->check)(peer_ip ? peer_ip : "", peer_port);
  return c->refusal ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
}

CURLcode install_pin_check(CURL*, void* ssl_ctx, void* arg) {
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // Peer mode even with chain checks off: otherwise a refused pin would not end the handshake,
  // and the request (with its credentials) would still be sent.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // This replaces OpenSSL's own chain verification altogether, which is why verify_with_pin has to
  // call X509_verify_cert itself.
  SSL_CTX_set_cert_verify_callback(ctx, verify_with_pin, arg);
  return CURLE_OK;
}

// The body, refused past the cap as it arrives: a hostile reply never grows past the cap.
struct BodySink {
  std::string* body;
  std::size_t cap;
  CURL* handle = nullptr;
  const HttpRequest* request = nullptr;
  // Tells our own stop from any other write error, as libcurl reports both with the same code.
  bool too_large = false;
};

size_t collect_body(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * n;
  // The whole chunk is turned away, not cut to fit. With a cap of 10 and 8 bytes held, 2 more are
  // taken and 3 are refused.
  if (sink->body->size() + bytes > sink->cap) {
    sink->too_large = true;
    return 0;  // stops the transfer with a write error
  }
  sink->body->append(data, bytes);
  if (sink->request->on_body) {
    long status = 0;
    // libcurl reports -1 when the server gave no length, and on_body then gets nullopt. Its last
    // argument is the size of this chunk, not the running total.
    curl_off_t length = -1;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    sink->request->on_body(status, length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt, bytes);
  }
  return bytes;
}

// After the status line: the body's own failures, told apart from not reaching the server.
bool is_body_failure(CURLcode rc) {
  return rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR || rc == CURLE_BAD_CONTENT_ENCODING;
}

// Headers of the last response (a redirect or 100 reply has its own) and its reason phrase.
size_t collect_header(char* data, size_t size, size_t n, void* user) {
  std::string_view line(data, size * n);
  auto* response = static_cast<HttpResponse*>(user);
  if (line.starts_with("HTTP/")) {
    response->headers.clear();
    auto first = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the phrase starts at 13. A status
    // line without a second space has an empty phrase.
    auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    response->reason =
        second == std::string_view::npos ? "" : std::string(trim_ascii_white_space(line.substr(second + 1)));
    return size * n;
  }
  auto colon = line.find(':');
  // The blank line that closes the headers has no ":" and is passed over. A repeated header keeps
  // its last value.
  if (colon != std::string_view::npos)
    response->headers[ascii_lower(line.substr(0, colon))] = std::string(trim_ascii_white_space(line.substr(colon + 1)));
  return size * n;
}

// What a transfer of a URL that does not parse says, in libcurl's words.
std::string invalid_url_text(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  // Parsed again only to learn the cause: parse_url returns the URL parser's wording, while
  // callers of send get the wording a transfer would have used.
  CURLUcode rc = u ? curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
  switch (rc) {
    case CURLUE_UNSUPPORTED_SCHEME: return curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL);
    case CURLUE_OUT_OF_MEMORY: return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    case CURLUE_USER_NOT_ALLOWED: return curl_easy_strerror(CURLE_LOGIN_DENIED);
    default: return curl_easy_strerror(CURLE_URL_MALFORMAT);
  }
}

std::string too_large_text(std::size_t cap) { return "reply larger than " + std::to_string(cap) + " bytes"; }

// A refused reply may have held up to the cap: give the pages back rather than keep them.
void release(std::string& body) {
  // Swapping with an empty string frees the buffer at once; clear() would keep its capacity.
  std::string().swap(body);
  ::malloc_trim(0);
}

}  // namespace

std::variant<UrlParts, std::string> parse_url(const std::string& url, bool any_scheme) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return std::string(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  if (CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), any_scheme ? CURLU_NON_SUPPORT_SCHEME : 0);
      rc != CURLUE_OK)
    return std::string(curl_url_strerror(rc));
  auto part = [&](CURLUPart which, unsigned flags, CURLUcode* rc = nullptr) {
    char* p = nullptr;
    CURLUcode got = curl_url_get(u.get(), which, &p, flags);
    if (rc) *rc = got;
    std::string out = got == CURLUE_OK && p ? p : "";
    // curl_url_get hands over memory the caller must free. The text is copied first, and curl_free
    // accepts the null left by a failed get.
    curl_free(p);
    return out;
  };
  UrlParts parts;
  CURLUcode scheme_rc = CURLUE_OK, host_rc = CURLUE_OK;
  parts.scheme = ascii_lower(part(CURLUPART_SCHEME, 0, &scheme_rc));
  parts.host = part(CURLUPART_HOST, 0, &host_rc);
  // Only the scheme and the host are required. Other parts that cannot be read become empty text
  // instead of an error.
  if (scheme_rc != CURLUE_OK) return std::string(curl_url_strerror(scheme_rc));
  if (host_rc != CURLUE_OK) return std::string(curl_url_strerror(host_rc));
  parts.port = part(CURLUPART_PORT, 0);
  parts.port_number = std::atol(part(CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
  parts.path = part(CURLUPART_PATH, 0);
  return parts;
}

// Returns a complete header line. The receiver splits at the first ":", so a password may contain
// one but a user name may not.
std::string basic_authorization(const std::string& user, const std::string& password) {
  return "Authorization: Basic " + base64_encode(user + ":" + password);
}

std::string_view reason_phrase(long status) {
  static constexpr std::pair<long, std::string_view> kPhrases[] = {
      {200, "OK"},
      {201, "Created"},
      {204, "No Content"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {304, "Not Modified"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {413, "Payload Too Large"},
      {415, "Unsupported Media Type"},
      {422, "Unprocessable Entity"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const auto& [code, phrase] : kPhrases)
    if (code == status) return phrase;
  // An unlisted status, such as 418, gives an empty text, so callers must be ready for no phrase.
  return {};
}

std::optional<std::string> url_origin(const std::string& url) {
  auto o = origin_of(url);
  if (!o) return std::nullopt;
  return o->scheme + "://" + o->host + ":" + std::to_string(o->port);
}

std::variant<HttpResponse, HttpFailure> send(const HttpRequest& request, const HttpPolicy& policy) {
  // Once per process, before the first handle; a function-local static makes that race-free.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
  const std::optional<Origin> origin = origin_of(request.url);
  if (!origin) return HttpFailure{FailureKind::kInvalidUrl, invalid_url_text(request.url), request.url};
  // With no redirect schemes of its own, a policy applies its first-request schemes to redirects
  // too.
  const std::string& redirect_schemes = policy.redirect_schemes.empty() ? policy.schemes : policy.redirect_schemes;
  std::string url = request.url;
  // The time cap is the whole exchange's, redirects included.
  const auto deadline = std::chrono::steady_clock::now() + policy.total_timeout;
  bool same_origin = true;  // of this hop: a hop to another origin gets none of the request's headers
  for (int hop = 0;; ++hop) {
    // A new handle starts from libcurl's defaults, so no option, header or body of the previous
    // hop can carry over.
    std::unique_ptr<CURL, CurlDeleter> easy(curl_easy_init());
    if (!easy) return HttpFailure{FailureKind::kTransport, "could not create an HTTP handle", url};
    CURL* h = easy.get();
    Slist headers;
    // curl_slist_append returns the head of the same list. It is released before the reset because
    // resetting over a pointer still owned would free the nodes just extended.
    if (same_origin)
      for (const auto& line : request.headers) headers.reset(curl_slist_append(headers.release(), line.c_str()));
    Slist connect_to;
    for (const auto& entry : policy.connect_to)
      connect_to.reset(curl_slist_append(connect_to.release(), entry.c_str()));
    // libcurl keeps plain pointers to the response, sink and pin, so they must stay in place until
    // curl_easy_perform returns.
    HttpResponse response;
    BodySink sink{&response.body, policy.max_body_bytes, h, &request};
    PinContext pin;
    // To libcurl every hop is a first request, as it follows none itself. The redirect schemes
    // therefore have to be given as the allowed protocols from hop 1 on.
    const std::string& schemes = hop == 0 ? policy.schemes : redirect_schemes;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, schemes.c_str());
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, redirect_schemes.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, where the origin is checked
    // Otherwise libcurl may use signals to time out name lookups, which does not work well in a
    // program with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(policy.connect_timeout.count()));
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (hop > 0 && left.count() <= 0)
      return HttpFailure{FailureKind::kTransport, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT), url};
    // Zero would mean no limit to libcurl, hence the floor of 1 ms. With 30000 ms in all and 29400
    // spent on the first hop, the second gets 600.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));
    // Lets libcurl refuse an announced length before the body arrives; collect_body covers replies
    // that announce none. A cap too big for curl_off_t would turn negative in the cast, so it is
    // left to collect_body alone.
    if (policy.max_body_bytes <= static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max()))
      curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(policy.max_body_bytes));
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);  // the request's headers never go to a proxy
    if (!policy.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, policy.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &response);
    // After a hop to another origin the request goes out as a GET, so the body stays with the
    // origin it was meant for.
    if (request.method == "POST" && same_origin) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      // The explicit size lets the body hold zero bytes. POSTFIELDS is not copied, so request.body
      // must live through the transfer.
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
      curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    if (connect_to) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
    if (!policy.verify_peer) {
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (!policy.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, policy.ca_file.c_str());
    else if (!policy.default_ca) curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    // CAINFO and CAPATH are separate sources of roots: without this, a built-in certificate
    // directory would still vouch for servers beside the chosen file.
    if (!policy.default_ca) curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    if (policy.proxy) {
      curl_easy_setopt(h, CURLOPT_PROXY, policy.proxy->c_str());
      curl_easy_setopt(h, CURLOPT_NOPROXY, "");  // the setting, not the environment's exceptions
    } else if (!policy.system_proxy) {
      // libcurl reads the proxy variables of the environment by itself; "*" exempts every host and
      // makes the connection direct.
      curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }
    // Taken from this hop's URL, so a redirect target is held to the pins for its own host and
    // port. Plain http has no certificate to pin.
    std::optional<Origin> here = origin_of(url);
    if (policy.pins && here && here->scheme == "https" &&
        policy.pins->applies(here->host, static_cast<std::uint16_t>(here->port))) {
      pin.rule = &*policy.pins;
      pin.host = here->host;
      pin.port = static_cast<std::uint16_t>(here->port);
      pin.verify_chain = policy.verify_peer;
      curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, install_pin_check);
      curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &pin);
    }
    if (!policy.unix_socket.empty()) curl_easy_setopt(h, CURLOPT_UNIX_SOCKET_PATH, policy.unix_socket.c_str());
    ConnectionCheck check{&policy.connection_check, std::nullopt};
    if (policy.connection_check) {
      curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, run_connection_check);
      curl_easy_setopt(h, CURLOPT_PREREQDATA, &check);
    }
    CURLcode rc = curl_easy_perform(h);
    // Refusals come before rc, because libcurl sees them only as a failed handshake or an aborted
    // callback, and the reason would be lost.
    if (pin.refusal) return HttpFailure{FailureKind::kPin, *pin.refusal, url};
    if (check.refusal) return HttpFailure{FailureKind::kRefused, *check.refusal, url};
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
      release(response.body);
      return HttpFailure{FailureKind::kTooLarge, too_large_text(policy.max_body_bytes), url};
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    if (rc != CURLE_OK) {
      // A status other than 0 means the server answered, so a broken body is reported along with
      // it. The same code with no status counts as not reaching the server.
      if (response.status != 0 && is_body_failure(rc))
        return HttpFailure{FailureKind::kBody, curl_easy_strerror(rc), url, response.status};
      return HttpFailure{FailureKind::kTransport, curl_easy_strerror(rc), url};
    }
    const char* content_type = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
      response.content_type = content_type;
    // 304 answers a conditional request and points nowhere, so it is returned like any final
    // reply.
    if (response.status < 300 || response.status > 399 || response.status == 304) return response;
    const char* target = nullptr;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &target);
    if (!target) return response;
    response.location = target;
    std::optional<Origin> next = origin_of(response.location);
    // Measured against the request's origin, not the previous hop's. A target that does not parse
    // is treated as foreign even when other origins may be followed. The caller gets the 3xx
    // response itself, marked, not a failure.
    if (!next || (!(*next == *origin) && !policy.follow_other_origins)) {
      response.redirect = Redirect::kOtherOrigin;
      return response;
    }
    // hop counts from 0, so a limit of 3 allows four requests, and a redirect in the fourth reply
    // ends here. A limit of 0 follows none.
    if (hop >= policy.max_redirects) {
      if (policy.too_many_redirects_fail)
        return HttpFailure{FailureKind::kTransport, curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS), url};
      response.redirect = Redirect::kTooMany;
      return response;
    }
    // Once away from the request's origin, never back to sending it its headers.
    same_origin = same_origin && *next == *origin;
    url = response.location;
  }
}

}  // namespace ostrel::http
