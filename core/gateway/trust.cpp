/*
 * Checks a server's leaf certificate against configured SHA-256 pins before a request goes out,
 * and reads the settings that hold those pins. load_trust_settings parses and then normalises;
 * enforcement compares hosts and digests as plain text, so it depends on that normal form.
 * enforce_url cuts host and port out of an address and passes them to enforce_host, which opens a
 * short TLS connection for a covering pin not yet verified and hashes the certificate. A failed
 * probe or a mismatch is audited and returned as a refusal, while an empty optional lets the
 * request go on. Matches are kept in a mutex-guarded set that copies of the enforcer share.
 */
#include "trust.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>

#include "log.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/utf8.h"
#include "text.h"

namespace ostrel::gateway {
namespace {

using nlohmann::json;

// On Linux, 111 gives "Connection refused (os error 111)".
std::string os_error_text(int err) { return std::string(strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// Tracks the objects that hold known keys, so a known key given twice rejects the file.
struct DuplicateKeys {
  // One open object or array. Only the path Top, then Pins, then Pin gets a role of its own;
  // everything else is Other, where repeated keys are ignored.
  struct Frame {
    enum Role { Other, Top, Pins, Pin } role;
    bool object;
    // An array's start event does not carry its name, so the key seen just before it is kept here
    // to recognise "pinned_certs".
    std::string last_key;
    // Kept per object, so two pins may each have a "host" while one pin may not have it twice.
    std::unordered_set<std::string> keys;
  };
  std::vector<Frame> stack;
  bool duplicate = false;

  // Called by the parser while it reads, because the finished document holds each key only once
  // and no longer shows the repeat.
  bool operator()(int, json::parse_event_t event, json& value) {
    using E = json::parse_event_t;
    if (event == E::object_start || event == E::array_start) {
      bool object = event == E::object_start;
      Frame::Role role = Frame::Other;
      if (stack.empty()) {
        role = object ? Frame::Top : Frame::Other;
      } else if (stack.back().role == Frame::Top && !object && stack.back().last_key == "pinned_certs") {
        role = Frame::Pins;
      } else if (stack.back().role == Frame::Pins && object) {
        role = Frame::Pin;
      }
      // Pushed for every container, whatever its role, so that each end event pops its own start.
      stack.push_back({role, object, {}, {}});
    } else if (event == E::object_end || event == E::array_end) {
      if (!stack.empty()) stack.pop_back();
    } else if (event == E::key && !stack.empty()) {
      Frame& f = stack.back();
      f.last_key = value.get<std::string>();
      static const std::unordered_set<std::string> top = {"ca_bundle_path",   "use_system_ca",
                                                          "proxy_url",        "use_system_proxy",
                                                          "disable_cert_validation", "pinned_certs"};
      static const std::unordered_set<std::string> pin = {"host", "port", "sha256"};
      bool known = (f.role == Frame::Top && top.count(f.last_key)) || (f.role == Frame::Pin && pin.count(f.last_key));
      // insert reports false in second when the key was already there. The flag is never cleared,
      // so one repeat marks the whole text.
      if (known && !f.keys.insert(f.last_key).second) duplicate = true;
    }
    // Returning false would make the parser drop the value from the document.
    return true;
  }
};

// An absent key and an explicit null both count as "not set" and leave the output alone. False
// means a wrong type, on which the caller rejects the file.
bool read_optional_text(const json& obj, const char* key, std::optional<std::string>* out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

// Stricter than the text reader: null is not a boolean, so it rejects the file. An absent key
// keeps the default already in the output.
bool read_flag(const json& obj, const char* key, bool* out) {
  auto it = obj.find(key);
  if (it == obj.end()) return true;
  if (!it->is_boolean()) return false;
  *out = it->get<bool>();
  return true;
}

// Text that is blank after trimming becomes absent, so callers need not tell "" from a missing
// value.
std::optional<std::string> trimmed_or_absent(const std::optional<std::string>& s) {
  if (!s) return std::nullopt;
  std::string t = trim_unicode(*s);
  if (t.empty()) return std::nullopt;
  return t;
}

// High half of the byte first: 0x3F gives '3' from the shift and 'F' from the mask. Upper case is
// needed because normalised pins use it and the comparison is exact.
std::string hex_upper(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

// Asks OpenSSL's error queue first, then errno, then falls back to a fixed text. A null ssl skips
// the errno step, for failures that happen without a connection.
std::string ssl_error_text(int ssl_result, SSL* ssl) {
  unsigned long e = ERR_get_error();
  if (e != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    // Only the oldest error is reported. The rest are dropped so that a later call on this thread
    // does not pick them up as its own.
    ERR_clear_error();
    return buf;
  }
  if (ssl != nullptr && SSL_get_error(ssl, ssl_result) == SSL_ERROR_SYSCALL && errno != 0) return os_error_text(errno);
  return "unexpected end of file during the TLS handshake";
}

// Writes to a peer that has gone away raise SIGPIPE on the writing thread, which would end the
// gateway; during a probe the signal is held back on this thread and discarded afterwards.
class SigpipeShield {
 public:
  // Saves the thread's old mask, because the caller may have had the signal blocked already and
  // must get the same state back.
  SigpipeShield() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
  }
  ~SigpipeShield() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec zero{0, 0};
    // Takes pending signals with a zero wait, so it returns at once when there are none. This must
    // come before the mask is restored, or a pending SIGPIPE would be delivered at that moment.
    while (sigtimedwait(&pipe, nullptr, &zero) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t previous_;
};

// Closes the descriptor on every way out of the probe; -1 means there is nothing to close.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Connects to the first resolved address that accepts within the time-out; the error is that of
// the last address tried.
int connect_tcp(const std::string& host, uint16_t port, int timeout_ms, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string h = host;
  // Address literals from URLs come in brackets, but getaddrinfo expects "::1", not "[::1]".
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (int rc = ::getaddrinfo(h.c_str(), std::to_string(port).c_str(), &hints, &list); rc != 0) {
    *error = gai_strerror(rc);
    return -1;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, ::freeaddrinfo);
  *error = "no address";
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    // Non-blocking, so that connect returns at once and poll can limit the wait. The close-on-exec
    // flag keeps the socket from programs the process starts.
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      *error = os_error_text(errno);
      continue;
    }
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    // errno is saved at once, before another call can change it. EINPROGRESS is the normal answer
    // of a non-blocking connect that is still under way.
    int err = rc == 0 ? 0 : errno;
    if (err == EINPROGRESS) {
      // The socket turns writable when the attempt ends, in success or failure, so SO_ERROR has to
      // tell which. The time-out counts for each address separately.
      pollfd p{fd, POLLOUT, 0};
      int n;
      do n = ::poll(&p, 1, timeout_ms);
      while (n < 0 && errno == EINTR);
      if (n == 0) {
        err = ETIMEDOUT;
      } else {
        socklen_t len = sizeof err;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
      }
    }
    // Back to blocking mode, because the TLS handshake expects it and the receive time-out set
    // later only limits blocking reads.
    if (err == 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    *error = os_error_text(err);
    ::close(fd);
  }
  return -1;
}

// Accepts IPv4, and IPv6 with or without brackets. The buffer has IPv6 size, so it holds either
// result.
bool is_ip_literal(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  std::string h = host;
  if (h.size() > 2 && h.front() == '[') h = h.substr(1, h.size() - 2);
  return ::inet_pton(AF_INET, h.c_str(), buf) == 1 || ::inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

// The caller looks at connector first, then at event; digest counts only when both are empty.
struct Probe {
  std::string digest;           // when the certificate was read
  std::string event;            // when the probe failed
  std::string error;            // the failure's text
  std::optional<TrustRefusal> connector;  // the TLS client could not be set up
};

// Connects, shakes hands, reads the leaf and hashes its DER form, returning at the first step that
// fails. The shield is declared first so that it is destroyed last, after the TLS objects and the
// socket are gone.
Probe probe_certificate(const std::string& host, uint16_t port, const ProbeLimits& limits) {
  SigpipeShield shield;
  std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return {{}, {}, {}, TrustRefusal{"building TLS connector", ssl_error_text(0, nullptr)}};
  // The probe compares the leaf with the pin itself, so the chain and the name are not verified.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);

  // Declared before the SSL object, so the descriptor is closed only after SSL_free. SSL_set_fd
  // does not take ownership of it.
  Fd sock;
  std::string error;
  sock.fd = connect_tcp(host, port, limits.connect_timeout_ms, &error);
  if (sock.fd < 0) return {{}, "tls.pin.connect_failed", error, std::nullopt};
  // The limit is split because tv_usec must stay below one million: 2500 ms becomes 2 s and 500000
  // microseconds.
  timeval tv{limits.read_timeout_ms / 1000, (limits.read_timeout_ms % 1000) * 1000};
  ::setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  std::unique_ptr<SSL, void (*)(SSL*)> ssl(SSL_new(ctx.get()), SSL_free);
  if (!ssl) return {{}, {}, {}, TrustRefusal{"building TLS connector", ssl_error_text(0, nullptr)}};
  SSL_set_fd(ssl.get(), sock.fd);
  // The server name extension takes DNS names only, so address literals are left out. A server
  // with several certificates uses the name to choose one.
  if (!is_ip_literal(host)) SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  // Cleared so that the error text cannot report an errno left over from an earlier call.
  errno = 0;
  int rc = SSL_connect(ssl.get());
  if (rc != 1) return {{}, "tls.pin.handshake_failed", ssl_error_text(rc, ssl.get()), std::nullopt};

  // This getter hands over a reference of our own, which X509_free gives back.
  std::unique_ptr<X509, void (*)(X509*)> cert(SSL_get1_peer_certificate(ssl.get()), X509_free);
  if (!cert) return {{}, "tls.pin.cert_missing", {}, std::nullopt};
  // A null pointer makes i2d_X509 allocate the buffer, which is why OPENSSL_free has to release
  // it.
  unsigned char* der = nullptr;
  int len = i2d_X509(cert.get(), &der);
  if (len < 0) return {{}, "tls.pin.der_error", ssl_error_text(0, nullptr), std::nullopt};
  unsigned char md[SHA256_DIGEST_LENGTH];
  SHA256(der, static_cast<std::size_t>(len), md);
  OPENSSL_free(der);
  SSL_shutdown(ssl.get());
  // 32 hash bytes become 64 hex digits, the length normalize_pinned_cert requires.
  return {hex_upper(md, sizeof md), {}, {}, std::nullopt};
}

// The missing certificate is the last case and has no error part, since the probe has no text for
// it.
std::string refusal_text(const std::string& event, const std::string& address, const std::string& error) {
  if (event == "tls.pin.connect_failed") return "TLS_PIN.CONNECT_FAILED: " + address + " -> " + error;
  if (event == "tls.pin.handshake_failed") return "TLS_PIN.HANDSHAKE_FAILED: " + address + " -> " + error;
  if (event == "tls.pin.cert_error") return "TLS_PIN.CERT_ERROR: " + address + " -> " + error;
  if (event == "tls.pin.der_error") return "TLS_PIN.DER_ERROR: " + address + " -> " + error;
  return "TLS_PIN.CERT_MISSING: " + address;
}

}  // namespace

std::optional<TrustSettings> parse_trust_settings(std::string_view text) {
  // Checked on the whole text before the parser sees it.
  if (!is_valid_utf8(text)) return std::nullopt;
  DuplicateKeys dup;
  json doc;
  try {
    // Passed by reference: the parser keeps its own copy of the callback, and a copied tracker
    // would leave dup.duplicate here unchanged.
    doc = json::parse(text, std::ref(dup));
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (dup.duplicate || !doc.is_object()) return std::nullopt;
  TrustSettings s;
  if (!read_optional_text(doc, "ca_bundle_path", &s.ca_bundle_path) || !read_flag(doc, "use_system_ca", &s.use_system_ca) ||
      !read_optional_text(doc, "proxy_url", &s.proxy_url) || !read_flag(doc, "use_system_proxy", &s.use_system_proxy) ||
      !read_flag(doc, "disable_cert_validation", &s.disable_cert_validation))
    return std::nullopt;
  if (auto it = doc.find("pinned_certs"); it != doc.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const json& p : *it) {
      if (!p.is_object()) return std::nullopt;
      auto host = p.find("host");
      auto sha = p.find("sha256");
      // A pin without a text host or digest rejects the whole file. Text that is present but
      // unusable gets through here and costs only that pin in load_trust_settings.
      if (host == p.end() || !host->is_string() || sha == p.end() || !sha->is_string()) return std::nullopt;
      PinnedCertSetting pin;
      pin.host = host->get<std::string>();
      pin.sha256 = sha->get<std::string>();
      // An absent port keeps the default. Otherwise it must be a whole number from 0 to 65535:
      // 65536, -1, 443.0, "443" and null all reject the file.
      if (auto port = p.find("port"); port != p.end()) {
        if (port->is_number_unsigned() && port->get<uint64_t>() <= 65535)
          pin.port = static_cast<uint16_t>(port->get<uint64_t>());
        else if (port->is_number_integer() && port->get<int64_t>() >= 0 && port->get<int64_t>() <= 65535)
          pin.port = static_cast<uint16_t>(port->get<int64_t>());
        else
          return std::nullopt;
      }
      s.pinned_certs.push_back(std::move(pin));
    }
  }
  return s;
}

// Strips white space, then surrounding quotes, then trailing slashes, and lower-cases ASCII:
// "Forge.Test/" in quotes becomes forge.test. The result may be empty, which callers check.
std::string normalize_pin_host(std::string_view host) {
  std::string h = trim_unicode(host);
  std::size_t b = 0, e = h.size();
  while (b < e && h[b] == '"') ++b;
  while (e > b && h[e - 1] == '"') --e;
  h = h.substr(b, e - b);
  while (!h.empty() && h.back() == '/') h.pop_back();
  return ascii_lower(h);
}

// Gives nothing when the host is blank or the digest is not 64 hex digits once spaces and colons
// are skipped. "0a:1B" contributes 0A1B; any other character rejects the pin.
std::optional<PinnedCertSetting> normalize_pinned_cert(PinnedCertSetting pin) {
  pin.host = normalize_pin_host(pin.host);
  if (pin.host.empty()) return std::nullopt;
  std::string digits;
  for (char32_t c : utf32(pin.sha256)) {
    if (is_unicode_space(c) || c == U':') continue;
    if ((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F'))
      digits.push_back(static_cast<char>(c));
    else if (c >= U'a' && c <= U'f')
      digits.push_back(static_cast<char>(c - U'a' + U'A'));
    else
      return std::nullopt;
  }
  if (digits.size() != 64) return std::nullopt;
  pin.sha256 = std::move(digits);
  // Port 0 stands for the https default, so a normalised pin always names a real port to compare.
  if (pin.port == 0) pin.port = 443;
  return pin;
}

// An unreadable or invalid file gives defaults, thus no pins. In a valid file, pins that do not
// normalise are left out and the others stay.
TrustSettings load_trust_settings(const std::filesystem::path& file) {
  auto text = read_file(file);
  if (!text) return {};
  auto parsed = parse_trust_settings(*text);
  if (!parsed) return {};
  TrustSettings s = std::move(*parsed);
  s.ca_bundle_path = trimmed_or_absent(s.ca_bundle_path);
  s.proxy_url = trimmed_or_absent(s.proxy_url);
  std::vector<PinnedCertSetting> pins;
  for (auto& p : s.pinned_certs)
    if (auto n = normalize_pinned_cert(std::move(p))) pins.push_back(std::move(*n));
  s.pinned_certs = std::move(pins);
  return s;
}

bool pin_host_covers(std::string_view pin_host, std::string_view host) {
  if (pin_host.substr(0, 2) == "*.") {
    std::string_view domain = pin_host.substr(2);
    if (host == domain) return true;
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
  }
  return pin_host == host;
}

// Problems are logged and swallowed, so the caller's refusal does not depend on the log being
// writable.
void TrustAudit::record(const std::string& event, const nlohmann::json& details) const {
  auto log = logger(kLogTrust);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 is recorded as 0, not as a negative number.
  long long secs = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  nlohmann::ordered_json line;
  line["timestamp_unix"] = secs;
  line["event"] = event;
  line["details"] = details;  // std::map-backed: keys come out sorted
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    log->warn("Failed to create audit directory error={}", ec.message());
    return;
  }
  // dump stands inside the try as well, because it throws on text that is not valid UTF-8.
  try {
    append_line(file, line.dump());
  } catch (const std::exception& e) {
    log->warn("Failed to append trust audit entry path={} error={}", file.string(), e.what());
  }
}

// The settings are taken as they are, so pins must already be normalised. The cache sits behind a
// shared pointer, so a copied enforcer knows what the first one verified.
TrustEnforcer::TrustEnforcer(TrustSettings settings, TrustAudit audit, ProbeLimits limits)
    : settings_(std::move(settings)), audit_(std::move(audit)), limits_(limits), cache_(std::make_shared<Cache>()) {}

// Text without "://", another scheme or an empty host passes unchecked. A malformed port is
// refused here, before the settings are looked at.
std::optional<TrustRefusal> TrustEnforcer::enforce_url(std::string_view url) const {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  if (ascii_lower(url.substr(0, sep)) != "https") return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority, port_text;
  // Brackets come first because an IPv6 address is full of colons. In [::1]:8443 the closing
  // bracket is at index 4, so the host is the first 5 characters and the port starts at index 6.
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
      // Testing after every digit keeps the value small enough never to overflow: "65536" reaches
      // 6553, then 65536, and is refused.
      if (c < '0' || c > '9' || (port = port * 10 + static_cast<uint32_t>(c - '0')) > 65535)
        return TrustRefusal{"invalid URL: " + std::string(url), {}};
    }
  }
  return enforce_host(ascii_lower(host), static_cast<uint16_t>(port));
}

// Goes through all pins and stops at the first failure. Pins for other hosts or ports are skipped,
// and with none left the request passes.
std::optional<TrustRefusal> TrustEnforcer::enforce_host(std::string_view raw_host, uint16_t port) const {
  if (settings_.disable_cert_validation || settings_.pinned_certs.empty()) return std::nullopt;
  std::string host = normalize_pin_host(raw_host);
  if (host.empty()) return std::nullopt;
  for (const PinnedCertSetting& pin : settings_.pinned_certs) {
    if (pin.port != port || !pin_host_covers(pin.host, host)) continue;
    // Uses the requested host, not the pin's pattern, so a wildcard verified for one name is
    // probed afresh for the next.
    std::string key = host + ":" + std::to_string(pin.port) + ":" + pin.sha256;
    {
      // The lock is released before the probe, so a slow server does not hold up other threads.
      // Two threads may then probe the same pin, which is harmless as the set takes the key once.
      std::lock_guard lock(cache_->mu);
      if (cache_->verified.count(key)) continue;
    }
    Probe probe = probe_certificate(host, pin.port, limits_);
    // A failure to set up TLS on this side says nothing about the server, so it is returned
    // without an audit line.
    if (probe.connector) return probe.connector;
    const std::string address = host + ":" + std::to_string(pin.port);
    if (!probe.event.empty()) {
      nlohmann::json details = {{"host", host}, {"port", pin.port}};
      // With no certificate there is no error text, so the key is left out instead of written
      // empty.
      if (probe.event != "tls.pin.cert_missing") details["error"] = probe.error;
      audit_.record(probe.event, details);
      return TrustRefusal{refusal_text(probe.event, address, probe.error), {}};
    }
    if (probe.digest != pin.sha256) {
      audit_.record("tls.pin.mismatch",
                    {{"actual", probe.digest}, {"expected", pin.sha256}, {"host", host}, {"port", pin.port}});
      return TrustRefusal{"TLS pin mismatch for " + host + ":" + std::to_string(pin.port) + ". Expected " + pin.sha256 +
                              " but got " + probe.digest + ".",
                          {}};
    }
    std::lock_guard lock(cache_->mu);
    // Reached only after a match. Failures are not stored, so the next request probes again.
    cache_->verified.insert(key);
  }
  return std::nullopt;
}

}  // namespace ostrel::gateway
