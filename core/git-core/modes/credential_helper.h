// The credential-helper mode: git starts the program as its credential helper, and the answer
// comes from the credential service.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/proto/messages.h"
#include "remote/credential_choice.h"

namespace ostrel::git_core::modes {

// argv[1] is "credential-helper", argv[2] the action ("get" when absent). Returns the exit status.
int run_credential_helper(int argc, char** argv);

using remote::RequestMap;

RequestMap parse_input(std::string_view text);

using remote::query_host;

// What a credential's own "host" field says it is for: the normalised host, and the protocol
// ("https" unless the field is a URL with another scheme).
struct CredentialTarget {
  std::string host;
  std::string protocol;
};
CredentialTarget credential_target(const gitclient::v1::CredentialMetadata& credential);

// Whether git may be given this credential for the request's host and protocol: an eligible kind
// (token, proxy, other), the same normalised host, the protocol the credential is for.
bool answers_request(const gitclient::v1::CredentialMetadata& credential, const std::string& host,
                     const std::string& protocol);

// The listed credential to answer with, or nullptr. `protocol` is the request's "protocol".
const gitclient::v1::CredentialMetadata* select_credential(const std::vector<gitclient::v1::CredentialMetadata>& listed,
                                                           const std::optional<std::string>& host,
                                                           const std::optional<std::string>& user,
                                                           const std::optional<std::string>& preferred_id,
                                                           const std::string& protocol);

std::string default_username(const std::optional<std::string>& host);

struct Answer {
  std::string username;
  std::string password;
};

// A failure of the mode: the report's message and its causes.
struct Failure {
  std::string message;
  std::vector<std::string> causes;
};

// The whole conversation with the credential service. Returns none when git should get no
// answer; sets *failure (and returns none) when the mode fails.
std::optional<Answer> fetch_credential(const RequestMap& request, Failure* failure);

// The credential service's address as the helper uses it ("http://" added when no scheme).
std::string credential_service_address();

}  // namespace ostrel::git_core::modes
