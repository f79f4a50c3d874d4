// The HTTPS client of the forge account tests, built from the trust settings: proxy, CA bundle,
// system roots and validation as the user set them, and a covering certificate pin checked on the
// same connection before any request (and so any token) is sent.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/security/records.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::forge {

using security::UiTrustConfig;

struct ForgeTestRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  // HTTP basic authentication: user name and password.
  std::optional<std::pair<std::string, std::string>> basic;
};

struct ForgeTestResponse {
  int status = 0;
  std::string body;
  // Set when the status arrived but the body could not be read whole.
  std::optional<std::string> body_error;
};

class ForgeTestClient {
 public:
  // One GET without a body, no redirects followed, 30 s in all. The error is the client's text
  // (connection, TLS, pin, proxy, time-out or URL failure) when no response arrived.
  Result<ForgeTestResponse> get(const ForgeTestRequest& request) const;

 private:
  friend Result<ForgeTestClient> build_forge_test_client(const UiTrustConfig& trust);
  UiTrustConfig trust_;
  std::optional<std::string> proxy_;  // parsed, with its scheme
};

// "Invalid proxy URL in trust settings: {}" when the settings cannot make a client.
Result<ForgeTestClient> build_forge_test_client(const UiTrustConfig& trust);

// The text on one line (white space runs made single spaces), cut after 160 characters with
// "..." appended; nothing when it is blank.
std::optional<std::string> trim_response_excerpt(std::string_view text);

}  // namespace ostrel::desktop::commands::forge
