/*
 * Reads TLS trust and proxy settings, checks a server's certificate against a pinned digest, and
 * turns the settings into environment edits for child tools. Loading parses the JSON under the
 * caller's rules and then normalizes it; a text that cannot be used gives the defaults instead.
 * Pins are normalized to a lower-case host and 64 upper-case hex digits, the form the probe
 * compares against. The probe connects, completes a handshake, hashes the certificate and returns
 * a result that can be turned into a message.
 */
#include "ostrel/formats/trust.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

#include "ostrel/common/unique_fd.h"

namespace ostrel::formats {
namespace {

using nlohmann::json;

// One code point and its length in bytes (the texts are valid UTF-8); a stray byte stands for itself.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 matches the two-byte pattern. A continuation byte such as
  // 0xA9 matches none and falls through to 1.
  std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (len == 1 || i + len > s.size()) return {b, 1};
  // Keeps the payload bits of the lead byte, then adds six bits per following byte. For C3 A9 that
  // is 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {c, len};
}

// The settings as a value, refusing a key given twice where the rules watch for it.
class TrustReader : public ostrel::json::DocumentBuilder {
 public:
  using Base = ostrel::json::DocumentBuilder;

  explicit TrustReader(TrustFileRules::Repeats mode) : mode_(mode) {}

  std::string start_object() override {
    // The frame is pushed before the base class acts, so the keys that follow find their own
    // object on top of the stack.
    push(true);
    return Base::start_object();
  }
  std::string start_array() override {
    push(false);
    return Base::start_array();
  }
  std::string end_object() override {
    stack_.pop_back();
    return Base::end_object();
  }
  std::string end_array() override {
    stack_.pop_back();
    return Base::end_array();
  }
  std::string key(std::string name) override {
    // A key arrives only inside an open object, so the stack is not empty here.
    Frame& f = stack_.back();
    static const std::unordered_set<std::string> top = {"ca_bundle_path",   "use_system_ca",           "proxy_url",
                                                        "use_system_proxy", "disable_cert_validation", "pinned_certs"};
    static const std::unordered_set<std::string> pin = {"host", "port", "sha256"};
    // One mode watches every key of the top object, known or not. Otherwise only the listed names
    // count, both at the top and inside a pin. Repeats elsewhere are left to the base class.
    const bool watched = mode_ == TrustFileRules::Repeats::AnyTopLevelKey
                             ? f.role == Frame::Top
                             : (f.role == Frame::Top && top.count(name)) || (f.role == Frame::Pin && pin.count(name));
    if (watched && !f.keys.insert(name).second) return "duplicate key \"" + name + "\"";
    // Remembered so that push can tell which key a following array belongs to.
    f.last_key = name;
    return Base::key(std::move(name));
  }

 private:
  // One open object or array, with the keys seen so far in it. Top is the outermost object, Pins
  // the array under its pinned_certs, Pin an object directly in that array, and Other the rest.
  struct Frame {
    enum Role { Other, Top, Pins, Pin } role;
    std::string last_key;
    std::unordered_set<std::string> keys;
  };

  // Derives the role from the enclosing frame, so it must run while that frame is still on top.
  // For {"pinned_certs":[{"host":"a"}]} the three pushes give Top, Pins and Pin; an object nested
  // inside the pin would be Other.
  void push(bool object) {
    Frame::Role role = Frame::Other;
    if (stack_.empty()) {
      role = object ? Frame::Top : Frame::Other;
    } else if (stack_.back().role == Frame::Top && !object && stack_.back().last_key == "pinned_certs") {
      role = Frame::Pins;
    } else if (stack_.back().role == Frame::Pins && object) {
      role = Frame::Pin;
    }
    stack_.push_back({role, {}, {}});
  }

  TrustFileRules::Repeats mode_;
  std::vector<Frame> stack_;
};

bool read_optional_text(const json& obj, const char* key, std::optional<std::string>* out) {
  auto it = obj.find(key);
  // Absent and null both succeed and leave the output untouched.
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

bool read_flag(const json& obj, const char* key, bool* out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  // Null is refused here, unlike for the optional texts; only a missing key keeps the default.
  if (!it->is_boolean()) return false;
  *out = it->get<bool>();
  return true;
}

// Text made up only of white space counts as absent, so later code can treat a present value as
// non-empty.
std::optional<std::string> trimmed_or_absent(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t(trim_unicode_white_space(*s));
  if (t.empty()) return std::nullopt;
  return t;
}

// ---- the probe ----

std::string os_error_text(int err, const PinProbeOptions& options) {
  std::string text = std::strerror(err);
  if (options.os_error_codes) text += " (os error " + std::to_string(err) + ")";
  return text;
}

// The TLS client's own error if it queued one, else the system's, else `fallback`.
std::string tls_error_text(const PinProbeOptions& options, const char* fallback, int ssl_result = 0,
                           SSL* ssl = nullptr) {
  // Taken first, because the library calls below may change errno.
  int saved_errno = errno;
  if (unsigned long e = ERR_get_error(); e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    // Only the first queued error is reported; the rest are dropped so they do not show up in a
    // later call.
    ERR_clear_error();
    return buf;
  }
  // The error queue is empty at this point, which SSL_get_error needs in order to classify the
  // result correctly.
  if (ssl != nullptr && SSL_get_error(ssl, ssl_result) == SSL_ERROR_SYSCALL && saved_errno != 0)
    return os_error_text(saved_errno, options);
  return fallback;
}

// Writes to a peer that has gone away raise SIGPIPE on the writing thread, which would end the
// process; during a probe the signal is held back on this thread and discarded afterwards.
class SigpipeShield {
 public:
  SigpipeShield() {
    sigset_t pipe = pipe_set();
    // Saves the thread's earlier mask, which the destructor restores; the object must therefore be
    // destroyed on the thread that created it.
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
  }
  ~SigpipeShield() {
    sigset_t pipe = pipe_set();
    timespec zero{0, 0};
    // Pending signals are taken with a zero time-out before the mask is restored. In the other
    // order a pending SIGPIPE would be delivered as soon as it was unblocked.
    while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {}
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeShield(const SigpipeShield&) = delete;
  SigpipeShield& operator=(const SigpipeShield&) = delete;

 private:
  static sigset_t pipe_set() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
  }
  sigset_t previous_;
};

// Connects to the first resolved address that accepts within the time-out; the error is that of
// the last address tried.
int connect_tcp(const std::string& host, uint16_t port, const PinProbeOptions& options, std::string* error) {
  addrinfo hints{};
  // Both IPv4 and IPv6 addresses are asked for and tried in the order the resolver returns them.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // The resolver has its own error codes, so the text comes from gai_strerror and not from
  // strerror.
  if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list); rc != 0) {
    *error = gai_strerror(rc);
    return -1;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, ::freeaddrinfo);
  *error = "no address found";
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    // The socket starts non-blocking so that connect returns at once and poll can bound the wait.
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      *error = os_error_text(errno, options);
      continue;
    }
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    int err = rc == 0 ? 0 : errno;
    // Writability only says that the attempt has ended; SO_ERROR tells how, with 0 meaning
    // connected. The time-out applies to each address, so three silent addresses at 5000 ms take
    // about 15 seconds.
    if (err == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int n;
      do n = ::poll(&p, 1, options.connect_timeout_ms);
      while (n < 0 && errno == EINTR);
      if (n == 0) {
        err = ETIMEDOUT;
      } else {
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      }
    }
    // Blocking mode is restored before the socket is handed over, since the handshake relies on
    // blocking reads with a receive time-out.
    if (err == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    *error = os_error_text(err, options);
    ::close(fd);
  }
  return -1;
}

bool is_ip_literal(const std::string& host) {
  // Sized for an IPv6 address, which also leaves room for an IPv4 one.
  unsigned char buf[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

std::string hex_upper(const unsigned char* data, std::size_t n) {
  // Upper case matches the digits produced by normalize_pinned_cert, so the digests can be
  // compared as plain strings.
  return hex_encode(std::string_view(reinterpret_cast<const char*>(data), n), HexCase::upper);
}

PinCheck failed(PinFailure failure, std::string error = {}) { return {failure, std::move(error), {}}; }

}  // namespace

TrustSettings default_trust_settings(const TrustFileRules& rules) {
  TrustSettings s;
  s.use_system_ca = rules.use_system_ca;
  s.use_system_proxy = rules.use_system_proxy;
  return s;
}

std::optional<TrustSettings> parse_trust_settings(std::string_view text, const TrustFileRules& rules) {
  // Here, outside the unnamed namespace, plain `json` would also name the strict reader's ostrel::json.
  using nlohmann::json;
  // Any problem of the text (bad UTF-8, a watched key twice, nesting too deep) makes it unusable.
  TrustReader reader(rules.repeats);
  if (!ostrel::json::read_limited(text, reader)) return std::nullopt;
  const json& doc = reader.root;
  if (!doc.is_object()) return std::nullopt;
  // Starting from the defaults means that a missing key keeps the value given by the rules.
  TrustSettings s = default_trust_settings(rules);
  if (!read_optional_text(doc, "ca_bundle_path", &s.ca_bundle_path) ||
      !read_flag(doc, "use_system_ca", &s.use_system_ca) || !read_optional_text(doc, "proxy_url", &s.proxy_url) ||
      !read_flag(doc, "use_system_proxy", &s.use_system_proxy) ||
      !read_flag(doc, "disable_cert_validation", &s.disable_cert_validation))
    return std::nullopt;
  if (auto it = doc.find("pinned_certs"); it != doc.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const json& p : *it) {
      // A malformed pin makes the whole text unusable, whereas a well-formed pin with an unusable
      // host or digest is dropped later, in normalization.
      if (!p.is_object()) return std::nullopt;
      auto host = p.find("host");
      auto sha = p.find("sha256");
      if (host == p.end() || !host->is_string() || sha == p.end() || !sha->is_string()) return std::nullopt;
      PinnedCertSetting pin;
      pin.host = host->get<std::string>();
      pin.sha256 = sha->get<std::string>();
      // A missing port keeps the initial value. Port 0 passes here and becomes 443 in
      // normalization; -1, 65536, null and "443" are refused.
      if (auto port = p.find("port"); port != p.end()) {
        if (port->is_number_unsigned() && port->get<uint64_t>() <= 65535)
          pin.port = static_cast<uint16_t>(port->get<uint64_t>());
        else if (port->is_number_integer() && port->get<int64_t>() >= 0 && port->get<int64_t>() <= 65535)
          pin.port = static_cast<uint16_t>(port->get<int64_t>());
        else return std::nullopt;
      }
      s.pinned_certs.push_back(std::move(pin));
    }
  }
  return s;
}

// Cleans the texts and rebuilds the pin list from the entries that normalize, keeping their order.
// Duplicates are kept.
TrustSettings normalize_trust_settings(TrustSettings s) {
  s.ca_bundle_path = trimmed_or_absent(s.ca_bundle_path);
  s.proxy_url = trimmed_or_absent(s.proxy_url);
  std::vector<PinnedCertSetting> pins;
  for (auto& p : s.pinned_certs)
    if (auto n = normalize_pinned_cert(std::move(p))) pins.push_back(std::move(*n));
  s.pinned_certs = std::move(pins);
  return s;
}

TrustSettings load_trust_settings(const std::filesystem::path& file, const TrustFileRules& rules) {
  auto text = read_file(file);
  // An unreadable file and an unusable text give the same defaults, so the caller cannot tell them
  // apart from the result.
  if (!text) return default_trust_settings(rules);
  auto parsed = parse_trust_settings(*text, rules);
  if (!parsed) return default_trust_settings(rules);
  return normalize_trust_settings(std::move(*parsed));
}

std::string normalize_pin_host(std::string_view host) {
  // White space goes first, then outer quotes, then trailing slashes, since each may hide the
  // next: "Example.com/" in quotes becomes example.com.
  std::string h(trim_unicode_white_space(host));
  std::size_t b = 0, e = h.size();
  while (b < e && h[b] == '"') ++b;
  while (e > b && h[e - 1] == '"') --e;
  h = h.substr(b, e - b);
  while (!h.empty() && h.back() == '/') h.pop_back();
  return ascii_lower(h);
}

// Gives none when the host is empty or the digest is not exactly 64 hex digits once separators are
// removed. Colons and white space may stand anywhere, so "ab:CD" contributes ABCD.
std::optional<PinnedCertSetting> normalize_pinned_cert(PinnedCertSetting pin) {
  pin.host = normalize_pin_host(pin.host);
  if (pin.host.empty()) return std::nullopt;
  std::string digits;
  for (std::size_t i = 0; i < pin.sha256.size();) {
    auto [c, len] = decode_at(pin.sha256, i);
    i += len;
    if (is_unicode_white_space(c) || c == U':') continue;
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F')) digits.push_back(static_cast<char>(c));
    else if (c >= U'a' && c <= U'f') digits.push_back(static_cast<char>(c - U'a' + U'A'));
    else return std::nullopt;
  }
  // SHA-256 has 32 bytes, written as two digits each.
  if (digits.size() != 64) return std::nullopt;
  pin.sha256 = std::move(digits);
  if (pin.port == 0) pin.port = 443;
  return pin;
}

std::uint16_t pin_port_of_url(std::string_view url_in) {
  std::string_view url = trim_unicode_white_space(url_in);
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return 443;
  std::string_view authority = url.substr(scheme + 3);
  // The path is cut off before the search for '@', so an '@' in the path is not taken for the end
  // of user information.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    // Everything up to the bracket is dropped because the colons of an IPv6 address would look
    // like a port separator. Without a closing bracket nothing remains and the answer is 443.
    auto close = authority.find(']');
    authority = close == std::string_view::npos ? std::string_view() : authority.substr(close + 1);
  }
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == authority.size()) return 443;
  unsigned port = 0;
  for (char c : authority.substr(colon + 1)) {
    // The limit is tested after each digit, so a long run of digits cannot overflow: 65536 stops
    // at 6553 * 10 + 6.
    if (c < '0' || c > '9' || (port = port * 10 + static_cast<unsigned>(c - '0')) > 65535) return 0;
  }
  return static_cast<std::uint16_t>(port);
}

// The comparison is exact and case-sensitive, so the host should be in the form normalize_pin_host
// gives. "*.example.com" covers example.com itself and names at any depth below it, such as
// a.b.example.com.
bool pin_host_covers(std::string_view pin_host, std::string_view host) {
  if (pin_host.substr(0, 2) == "*.") {
    std::string_view domain = pin_host.substr(2);
    if (host == domain) return true;
    // The character before the suffix must be a dot; otherwise "*.example.com" would also cover
    // "badexample.com".
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
  }
  return pin_host == host;
}

// The pin must already be normalized, because its digest is compared as text and its port is used
// as it stands. The digest covers the whole DER certificate, not just its public key, so a renewed
// certificate fails even if the key is unchanged.
PinCheck check_pin(std::string_view host_in, const PinnedCertSetting& pin, const PinProbeOptions& options) {
  // Declared first so that it is destroyed last, after the TLS objects that may still write to the
  // socket.
  SigpipeShield shield;
  std::string host(host_in);
  // Resolver and address test expect the bare form, so "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return failed(PinFailure::Connector, tls_error_text(options, "no TLS context"));
  // The pin comparison below is the check, so the chain and the name are not verified.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);

  UniqueFd sock;
  std::string error;
  sock.fd = connect_tcp(host, pin.port, options, &error);
  if (sock.fd < 0) return failed(PinFailure::ConnectFailed, error);
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. The limit applies
  // to each read, not to the whole handshake.
  timeval tv{options.read_timeout_ms / 1000, (options.read_timeout_ms % 1000) * 1000};
  ::setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), SSL_free);
  if (!ssl) return failed(PinFailure::Connector, tls_error_text(options, "no TLS connection object"));
  SSL_set_fd(ssl.get(), sock.fd);
  // Server names are host names only: an address literal is not sent.
  if (!is_ip_literal(host)) SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  // Stale errors are cleared right before the handshake, so that tls_error_text reports only what
  // this call caused.
  ERR_clear_error();
  errno = 0;
  if (int rc = SSL_connect(ssl.get()); rc != 1)
    return failed(PinFailure::HandshakeFailed,
                  tls_error_text(options, "unexpected end of file during the TLS handshake", rc, ssl.get()));

  std::unique_ptr<X509, void (*)(X509*)> cert(SSL_get1_peer_certificate(ssl.get()), X509_free);
  if (!cert) return failed(PinFailure::CertMissing);
  unsigned char* der = nullptr;
  // With a null pointer passed in, OpenSSL allocates the buffer, and it has to be released with
  // OPENSSL_free.
  int der_len = i2d_X509(cert.get(), &der);
  if (der_len <= 0) return failed(PinFailure::DerError, tls_error_text(options, "DER encoding failed"));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  bool digest_ok = EVP_Digest(der, static_cast<size_t>(der_len), md, &md_len, EVP_sha256(), nullptr) == 1;
  // Released before the digest result is tested, so both outcomes free it.
  OPENSSL_free(der);
  if (!digest_ok) return failed(PinFailure::DerError, tls_error_text(options, "SHA-256 failed"));
  SSL_shutdown(ssl.get());
  PinCheck check;
  // The digest is filled in on a mismatch too, because pin_failure_text shows it beside the
  // expected one.
  check.digest = hex_upper(md, md_len);
  if (check.digest != pin.sha256) check.failure = PinFailure::Mismatch;
  return check;
}

// An empty text stands for success. The address uses the host as the caller gives it, so brackets
// that check_pin removes stay visible here.
std::string pin_failure_text(const PinCheck& check, std::string_view host, const PinnedCertSetting& pin) {
  const std::string address = std::string(host) + ":" + std::to_string(pin.port);
  switch (check.failure) {
    case PinFailure::None: return {};
    case PinFailure::Connector: return "building TLS connector";
    case PinFailure::ConnectFailed: return "TLS_PIN.CONNECT_FAILED: " + address + " -> " + check.error;
    case PinFailure::HandshakeFailed: return "TLS_PIN.HANDSHAKE_FAILED: " + address + " -> " + check.error;
    case PinFailure::CertError: return "TLS_PIN.CERT_ERROR: " + address + " -> " + check.error;
    case PinFailure::CertMissing: return "TLS_PIN.CERT_MISSING: " + address;
    case PinFailure::DerError: return "TLS_PIN.DER_ERROR: " + address + " -> " + check.error;
    case PinFailure::Mismatch:
      return "TLS pin mismatch for " + address + ". Expected " + pin.sha256 + " but got " + check.digest + ".";
  }
  return {};
}

// Appends edits to the list; an entry without a value stands for removing the variable. Existing
// entries are kept, so these come after them.
void apply_trust_env(EnvEdits& env, const TrustSettings& s) {
  auto set = [&](const char* k, const std::string& v) { env.emplace_back(k, v); };
  auto unset = [&](const char* k) { env.emplace_back(k, std::nullopt); };
  if (s.disable_cert_validation) {
    set("GIT_SSL_NO_VERIFY", "1");
    set("CURL_SSL_NO_VERIFY", "1");
  } else {
    // Git disables verification when this variable is present, whatever its value, so it is
    // removed and not set to 0.
    unset("GIT_SSL_NO_VERIFY");
    unset("CURL_SSL_NO_VERIFY");
  }
  if (s.ca_bundle_path) {
    set("GIT_SSL_CAINFO", *s.ca_bundle_path);
    set("SSL_CERT_FILE", *s.ca_bundle_path);
  } else {
    unset("GIT_SSL_CAINFO");
    unset("SSL_CERT_FILE");
  }
  const char* proxies[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  // An explicit proxy takes precedence over use_system_proxy. Both spellings of each name are set
  // because tools differ in which one they read, and the exemption lists are removed so they
  // cannot bypass the proxy.
  if (s.proxy_url) {
    for (const char* p : proxies) set(p, *s.proxy_url);
    unset("NO_PROXY");
    unset("no_proxy");
  } else if (!s.use_system_proxy) {
    set("NO_PROXY", "*");
    set("no_proxy", "*");
    for (const char* p : proxies) unset(p);
  } else {
    // With the system proxy allowed, the four proxy variables get no edit, so inherited values
    // stay in effect; only the exemption lists are removed.
    unset("NO_PROXY");
    unset("no_proxy");
  }
}

}  // namespace ostrel::formats
