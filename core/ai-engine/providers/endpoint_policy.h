// Which provider addresses the engine may talk to: https anywhere, plain http only to this
// machine, and never an address that itself carries a secret (user-info or a "key=" query),
// since endpoints are stored in a plain file and logged.
#pragma once

#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::ai_engine::providers {

struct UrlParts {
  std::string scheme;     // lower case
  std::string user_info;  // text before "@" in the authority
  std::string host;       // without brackets
  std::string port;       // empty when not given
  std::string path_and_query;
};

// Splits an absolute URL; false when it has no "scheme://host".
bool split_url(std::string_view url, UrlParts& out);

// "scheme://host[:port]" in lower case with the default port made explicit, for same-origin checks.
std::string url_origin(std::string_view url);

bool is_loopback_host(std::string_view host);

// Empty text when `url` may be used as a provider address, else why not.
std::string endpoint_problem(std::string_view url);

// The check applied to a stored endpoint by SetConfig (INVALID_ARGUMENT) and to every address
// before a request is sent (FAILED_PRECONDITION).
Result<> check_endpoint_for_settings(std::string_view endpoint);
Result<> check_url_before_sending(std::string_view url);

// The URL without user-info and query, for logs and error texts.
std::string url_for_log(std::string_view url);

}  // namespace ostrel::ai_engine::providers
