// The forges' HTTP client: GET over libcurl with the gateway's trust settings, time limits, a
// redirect rule that keeps credentials on the origin they were given for, and the certificate pin
// checked in the request's own handshake (the probe before it runs on another connection).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/common/error.h"
#include "trust/pin_enforcer.h"

namespace ostrel::gateway::forge {

// Knobs the shipped gateway leaves at their defaults; only tests set the CA file and host map.
struct HttpOptions {
  std::string extra_ca_file;             // replaces the CA store (test CAs)
  std::vector<std::string> connect_to;   // CURLOPT_CONNECT_TO entries, "host:port:addr:port"
  long connect_timeout_ms = 10000;
  long request_timeout_ms = 60000;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::map<std::string, std::string> headers;  // names lower-cased; the last of repeats wins
  bool redirect_refused = false;  // a redirect off the request's origin was not followed
};

struct HttpFailure {
  std::string text;       // curl's words, or the pin refusal
  bool pin_refused = false;
};

class HttpClient {
 public:
  HttpClient(std::shared_ptr<const trust::TrustEnforcer> trust, HttpOptions options);

  // GET with the given extra header lines. Redirects are followed (at most 5) only while they
  // stay on the request's scheme, host and port. A response arrived when the result holds one.
  std::variant<HttpResponse, HttpFailure> get(const std::string& url, const std::vector<std::string>& headers) const;

  static const char* user_agent();

 private:
  std::shared_ptr<const trust::TrustEnforcer> trust_;
  HttpOptions options_;
};

}  // namespace ostrel::gateway::forge
