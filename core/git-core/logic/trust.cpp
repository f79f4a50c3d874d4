/*
 * Reads the trust settings, turns them into environment changes for git children and compares
 * pinned certificates with what servers present. Settings are parsed strictly and their pins
 * normalised on load; the later host and digest comparisons are plain string comparisons that
 * depend on that form. For enforcement, remote URLs are reduced to a set of host names, either
 * from a given list or from a repository's remotes, and a pin that covers one of them leads to a
 * TLS probe. The first failing probe ends the check with its text.
 */
#include "logic/trust.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "logic/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/utf8.h"

namespace ostrel::git_core {
namespace {

using json = nlohmann::json;

// How long a probe may wait for the TCP connection and for each read of the handshake.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kReadTimeoutSec = 10;

// A missing key, null and blank text all mean "not set". A wrong type sets bad, which is never
// cleared here, so one flag can gather the outcome of several reads.
std::optional<std::string> optional_text(const json& obj, const char* key, bool& bad) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    bad = true;
    return std::nullopt;
  }
  std::string v = trim_ws(it->get<std::string>());
  if (v.empty()) return std::nullopt;
  return v;
}

// Unlike optional_text, null is a wrong type here; only a missing key gives the fallback.
bool read_bool(const json& obj, const char* key, bool fallback, bool& bad) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_boolean()) {
    bad = true;
    return fallback;
  }
  return it->get<bool>();
}

std::string openssl_error_text() {
  // Takes the oldest queued error, usually the root cause, and drops the rest so that they do not
  // show up in a later call on this thread. The queue can be empty, for instance when the peer
  // just closes the connection.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "handshake failed";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

struct SslCtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct AddrFree {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

// Connects with a time limit; the error text of the last address tried on failure.
Expected<> connect_with_timeout(Socket& sock, const std::string& host, uint32_t port) {
  // The address family is left open, so IPv4 and IPv6 addresses are both tried, in the order the
  // resolver gives. The time limit holds per address: three silent addresses take up to 30
  // seconds, and name resolution comes on top.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* raw = nullptr;
  int gai = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &raw);
  std::unique_ptr<addrinfo, AddrFree> list(raw);
  if (gai != 0) return Expected<>::fail(gai_strerror(gai));
  std::string last = "no address found";
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    Socket s;
    s.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (s.fd < 0) {
      last = std::strerror(errno);
      continue;
    }
    int rc = ::connect(s.fd, a->ai_addr, a->ai_addrlen);
    // A non-blocking connect usually returns before it is done. The socket turns writable on
    // success and on failure alike, so SO_ERROR has to be read to tell them apart.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{s.fd, POLLOUT, 0};
      int ready = ::poll(&p, 1, kConnectTimeoutMs);
      if (ready == 0) {
        last = "connection timed out";
        continue;
      }
      int soerr = 0;
      socklen_t len = sizeof soerr;
      ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soerr, &len);
      rc = soerr == 0 ? 0 : -1;
      // Puts the delayed error where a direct connect failure leaves it, so the branch below can
      // report both in the same way.
      errno = soerr;
    }
    if (rc != 0) {
      last = std::strerror(errno);
      continue;
    }
    ::fcntl(s.fd, F_SETFL, ::fcntl(s.fd, F_GETFL) & ~O_NONBLOCK);
    // Ownership moves to the caller's Socket. Without the -1, the destructor of s would close the
    // descriptor that was just handed over.
    sock.fd = s.fd;
    s.fd = -1;
    return success();
  }
  return Expected<>::fail(last);
}

}  // namespace

std::filesystem::path trust_store_path(const std::filesystem::path& run_dir) {
  return run_dir / "security" / "trust.json";
}

std::optional<TrustSettings> parse_trust_settings(const std::string& text) {
  bool duplicate = false;
  // One set of seen keys per object that is currently open, pushed and popped as the parser enters
  // and leaves it.
  std::vector<std::set<std::string>> keys;
  json doc;
  try {
    // The parser would silently keep the last of two equal keys, so they are caught while parsing.
    // Depth 1 is the settings object itself: {"proxy_url": "a", "proxy_url": "b"} is refused,
    // while a key repeated inside a pin is not looked at. The callback returns true throughout
    // because false would only discard the value, not stop the parse.
    doc = json::parse(text, [&](int depth, json::parse_event_t event, json& parsed) {
      if (event == json::parse_event_t::object_start) keys.emplace_back();
      else if (event == json::parse_event_t::object_end) keys.pop_back();
      else if (event == json::parse_event_t::key && depth == 1 && !keys.empty() &&
               !keys.back().insert(parsed.get<std::string>()).second)
        duplicate = true;
      return true;
    });
  } catch (const json::exception&) {
    return std::nullopt;
  }
  if (duplicate || !doc.is_object()) return std::nullopt;
  bool bad = false;
  TrustSettings s;
  s.ca_bundle_path = optional_text(doc, "ca_bundle_path", bad);
  s.use_system_ca = read_bool(doc, "use_system_ca", true, bad);
  s.proxy_url = optional_text(doc, "proxy_url", bad);
  s.use_system_proxy = read_bool(doc, "use_system_proxy", true, bad);
  s.disable_cert_validation = read_bool(doc, "disable_cert_validation", false, bad);
  if (auto it = doc.find("pinned_certs"); it != doc.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const json& p : *it) {
      if (!p.is_object()) return std::nullopt;
      auto host = p.find("host");
      auto sha = p.find("sha256");
      if (host == p.end() || !host->is_string() || sha == p.end() || !sha->is_string()) return std::nullopt;
      PinnedCert pin;
      pin.host = host->get<std::string>();
      pin.sha256 = sha->get<std::string>();
      if (auto port = p.find("port"); port != p.end()) {
        // A port written as 443.0 or "443" is not an integer and voids the whole file, as does
        // 65536. Port 0 passes and becomes 443 in normalize_pinned_cert.
        if (!port->is_number_integer()) return std::nullopt;
        auto v = port->get<int64_t>();
        if (v < 0 || v > 65535 || (port->is_number_unsigned() && port->get<uint64_t>() > 65535)) return std::nullopt;
        pin.port = static_cast<uint32_t>(v);
      }
      s.pinned_certs.push_back(std::move(pin));
    }
  }
  // Checked once after all fields are read, so a single wrong type rejects everything, including
  // settings that parsed well.
  if (bad) return std::nullopt;
  // Here a pin of the right types but with an unusable host or digest is dropped by itself, while
  // the other pins and settings stay.
  std::vector<PinnedCert> kept;
  for (const auto& p : s.pinned_certs)
    if (auto n = normalize_pinned_cert(p)) kept.push_back(std::move(*n));
  s.pinned_certs = std::move(kept);
  return s;
}

TrustSettings load_trust_settings(const std::filesystem::path& run_dir) {
  auto text = read_file(trust_store_path(run_dir));
  if (!text || !is_valid_utf8(*text)) return {};
  return parse_trust_settings(*text).value_or(TrustSettings{});
}

// Brings a pin to the form pin_covers_host and probe_pin compare against: a host typed as
// "Example.com/" with its quotes becomes example.com. Returns none when the host ends up empty or
// the digest is malformed.
std::optional<PinnedCert> normalize_pinned_cert(const PinnedCert& pin) {
  std::string host = trim_ws(pin.host);
  while (!host.empty() && host.front() == '"') host.erase(0, 1);
  while (!host.empty() && host.back() == '"') host.pop_back();
  while (!host.empty() && host.back() == '/') host.pop_back();
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (host.empty()) return std::nullopt;
  std::string digest;
  for (char c : pin.sha256) {
    // Accepts the usual ways a fingerprint is written: "ab:cd 01" contributes ABCD01. Any other
    // character rejects the pin.
    if (c == ':' || c == ' ' || (c >= 9 && c <= 13)) continue;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) digest.push_back(c);
    else if (c >= 'a' && c <= 'f') digest.push_back(static_cast<char>(c - 'a' + 'A'));
    else return std::nullopt;
  }
  // SHA-256 is 32 bytes, hence 64 hex digits; a 40-digit SHA-1 fingerprint is refused here.
  if (digest.size() != 64) return std::nullopt;
  PinnedCert out;
  out.host = std::move(host);
  out.port = pin.port == 0 ? 443 : pin.port;
  out.sha256 = std::move(digest);
  return out;
}

// Appends edits only; the caller applies them on top of the inherited environment. That is why
// settings that are off are written as removals: a variable the service inherited would otherwise
// still reach git.
void apply_trust_env(EnvEdits& env, const TrustSettings& s) {
  auto set = [&](const char* k, const std::string& v) { env.emplace_back(k, v); };
  auto unset = [&](const char* k) { env.emplace_back(k, std::nullopt); };
  if (s.disable_cert_validation) {
    set("GIT_SSL_NO_VERIFY", "1");
    set("CURL_SSL_NO_VERIFY", "1");
  } else {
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
  // Both spellings are handled because programs differ in which one they read; libcurl, for one,
  // takes http_proxy only in lower case.
  const char* proxies[] = {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  if (s.proxy_url) {
    for (const char* p : proxies) set(p, *s.proxy_url);
    // An inherited exemption list could send some hosts past the configured proxy.
    unset("NO_PROXY");
    unset("no_proxy");
  } else if (!s.use_system_proxy) {
    set("NO_PROXY", "*");
    set("no_proxy", "*");
    // No proxy is wanted at all: the variables go, and the "*" set above exempts every host for
    // programs that honour NO_PROXY.
    for (const char* p : proxies) unset(p);
  } else {
    // The proxy variables get no edit in this case, so inherited ones pass through to git.
    unset("NO_PROXY");
    unset("no_proxy");
  }
}

std::optional<std::string> remote_url_host(const std::string& url_in) {
  std::string url = trim_ws(url_in);
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  };
  // "scheme:" with a letter first and then letters, digits, "+", "-" or ".".
  std::size_t colon = url.find(':');
  // A "@" ahead of the colon breaks the scheme rule, which is how "git@host:path" falls through to
  // the scp-like branch. A Windows path such as "C:\x" does pass as scheme "C" but has no "//"
  // after it, so it yields no host.
  bool has_scheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
  for (std::size_t i = 0; has_scheme && i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') has_scheme = false;
  }
  if (has_scheme) {
    std::string rest = url.substr(colon + 1);
    if (rest.rfind("//", 0) != 0) return std::nullopt;  // no authority, no host
    std::string authority = rest.substr(2, rest.find_first_of("/?#\\", 2) == std::string::npos
                                               ? std::string::npos
                                               : rest.find_first_of("/?#\\", 2) - 2);
    // User information ends at the last "@", so one inside a user name or password does not cut
    // the host short.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    // An IPv6 address contains colons itself, so it is taken up to "]" and not up to the first
    // ":". The brackets stay in the result; probe_pin removes them before connecting.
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
  if (c == std::string::npos || c == at + 1) return std::nullopt;
  return lower(url.substr(at + 1, c - at - 1));
}

// Both arguments must already be in lower case. With "*.example.com", the host a.example.com has a
// "." just before the 11 characters of the domain and is covered; in badexample.com that character
// is "d", so it is not. Deeper names such as b.a.example.com are covered too.
bool pin_covers_host(const std::string& pin_host, const std::string& host) {
  if (pin_host.rfind("*.", 0) == 0) {
    std::string domain = pin_host.substr(2);
    return host == domain ||
           (host.size() > domain.size() + 1 && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
            host[host.size() - domain.size() - 1] == '.');
  }
  return host == pin_host;
}

// Takes the host apart from the pin because pin.host may be a wildcard, which cannot be connected
// to. The port comes from the pin, and pin.sha256 must be normalised, as the digest built below is
// in upper case.
Expected<> probe_pin(const std::string& host, const PinnedCert& pin) {
  std::string address = host + ":" + std::to_string(pin.port);
  std::unique_ptr<SSL_CTX, SslCtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return Expected<>::fail("building TLS connector");
  // The pin comparison below is the check; the chain and the name are not validated here.
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_NONE, nullptr);
  std::string connect_host = host;
  // The resolver expects an IPv6 address without its brackets: "[::1]" becomes "::1". Messages
  // keep the bracketed form so that the port stays readable.
  if (connect_host.size() > 2 && connect_host.front() == '[') connect_host = connect_host.substr(1, connect_host.size() - 2);
  Socket sock;
  if (auto c = connect_with_timeout(sock, connect_host, pin.port); !c)
    return Expected<>::fail("TLS_PIN.CONNECT_FAILED: " + address + " -> " + c.error);
  // The socket is blocking again by now, so these limits are what ends a silent handshake. They
  // count for each read or write, so the whole handshake may take longer.
  timeval tv{kReadTimeoutSec, 0};
  ::setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(sock.fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // Declared after sock, so it is destroyed first, while the descriptor is still open. SSL_set_fd
  // leaves closing the descriptor to sock.
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(ctx.get()));
  if (!ssl) return Expected<>::fail("building TLS connector");
  SSL_set_fd(ssl.get(), sock.fd);
  // Sends the name in the handshake, so a server that hosts several sites can pick the certificate
  // belonging to this one.
  SSL_set_tlsext_host_name(ssl.get(), connect_host.c_str());
  // Errors left over from earlier OpenSSL calls on this thread would otherwise be reported as the
  // cause of this handshake's failure.
  ERR_clear_error();
  if (SSL_connect(ssl.get()) != 1) {
    return Expected<>::fail("TLS_PIN.HANDSHAKE_FAILED: " + address + " -> " + openssl_error_text());
  }
  std::unique_ptr<X509, X509Free> cert(SSL_get1_peer_certificate(ssl.get()));
  if (!cert) return Expected<>::fail("TLS_PIN.CERT_MISSING: " + address);
  // With a null pointer i2d_X509 allocates the buffer itself, so it must be released with
  // OPENSSL_free, which happens before the digest result is examined.
  unsigned char* der = nullptr;
  int der_len = i2d_X509(cert.get(), &der);
  if (der_len <= 0) return Expected<>::fail("TLS_PIN.DER_ERROR: " + address + " -> " + openssl_error_text());
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int md_len = 0;
  bool digest_ok = EVP_Digest(der, static_cast<size_t>(der_len), md, &md_len, EVP_sha256(), nullptr) == 1;
  OPENSSL_free(der);
  if (!digest_ok) return Expected<>::fail("TLS_PIN.DER_ERROR: " + address + " -> " + openssl_error_text());
  static const char* hex = "0123456789ABCDEF";
  std::string got;
  for (unsigned int i = 0; i < md_len; ++i) {
    // High half first, so the byte 0xA7 becomes "A7"; 32 bytes give the 64 digits that the pin
    // holds.
    got.push_back(hex[md[i] >> 4]);
    got.push_back(hex[md[i] & 15]);
  }
  SSL_shutdown(ssl.get());
  if (got != pin.sha256)
    return Expected<>::fail("TLS pin mismatch for " + host + ":" + std::to_string(pin.port) + ". Expected " +
                            pin.sha256 + " but got " + got + ".");
  return success();
}

namespace {

// Each pin is probed for each host it covers, and all of these probes must succeed. A host that no
// pin covers passes without a probe, and a pin that covers no host is only logged. As hosts is a
// set, several remotes on one server cost one probe per pin.
Expected<> enforce_for_hosts(const std::set<std::string>& hosts, const TrustSettings& settings) {
  if (hosts.empty()) return success();
  for (const auto& pin : settings.pinned_certs) {
    bool matched = false;
    for (const auto& host : hosts) {
      if (!pin_covers_host(pin.host, host)) continue;
      matched = true;
      if (auto r = probe_pin(host, pin); !r) return r;
    }
    if (!matched) spdlog::warn("TLS pin no remote match: {}", pin.host);
  }
  return success();
}

}  // namespace

Expected<> enforce_pinned_certs_for_urls(const std::vector<std::string>& urls, const TrustSettings& settings) {
  if (settings.disable_cert_validation || settings.pinned_certs.empty()) return success();
  std::set<std::string> hosts;
  for (const auto& u : urls)
    if (auto h = remote_url_host(u)) hosts.insert(*h);
  if (hosts.empty()) return success();
  return enforce_for_hosts(hosts, settings);
}

Expected<> enforce_pinned_certs(const std::filesystem::path& repo, const TrustSettings& settings) {
  if (settings.disable_cert_validation || settings.pinned_certs.empty()) return success();
  auto opened = open_repository(repo);
  // Without the repository its remotes are unknown, so with pins configured this is a failure, and
  // run_git then does not start the command.
  if (!opened) return Expected<>::fail("opening repository for TLS pinning: " + repo.string());
  std::set<std::string> hosts;
  StrArray names;
  if (git_remote_list(&names.a, opened->get()) == 0) {
    for (size_t i = 0; i < names.a.count; ++i) {
      git_remote* raw = nullptr;
      if (!is_valid_utf8(names.a.strings[i]) || git_remote_lookup(&raw, opened->get(), names.a.strings[i]) != 0)
        continue;
      RemotePtr remote(raw);
      // A remote may push to a different server than it fetches from, so both count. The push URL
      // is null unless one was set separately.
      for (const char* url : {git_remote_url(remote.get()), git_remote_pushurl(remote.get())}) {
        if (url && is_valid_utf8(url))
          if (auto h = remote_url_host(url)) hosts.insert(*h);
      }
    }
  }
  return enforce_for_hosts(hosts, settings);
}

}  // namespace ostrel::git_core
