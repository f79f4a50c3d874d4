// Which stored credential signs a forge adapter in, and the API bases of self-hosted servers.
// A token belongs to a forge only by its exact provider field, and to a host only by its exact
// normalised host: a label that merely mentions a forge never hands its secret to that forge.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrel/common/rpc/channels.h"

namespace ostrel::gateway::forge {

namespace v1 = ::gitclient::v1;

struct RevealedCredential {
  v1::CredentialMetadata meta;
  std::string secret;
};

struct HostCredential {
  std::string host;  // normalised
  RevealedCredential credential;
};

// A token credential (kind 1) whose trimmed, lower-cased service is `provider`.
bool credential_matches(const v1::CredentialMetadata& meta, const std::string& provider);

// The credential for a forge's default adapter: a matching token without a host or on
// `public_host`, the preferred one first, else the first listed (the newest). None when the
// service cannot be asked or the reveal fails.
std::optional<RevealedCredential> lookup_default_credential(CredentialServiceClient* client,
                                                            const std::string& provider,
                                                            const std::string& public_host);

// Every matching token that names a host, revealed; one that fails to reveal is left out.
std::vector<RevealedCredential> list_host_credentials(CredentialServiceClient* client, const std::string& provider);

// One credential per normalised host: the preferred one for the host, else the newest (the later
// one among equal times).
std::vector<HostCredential> select_credentials_by_host(const std::vector<RevealedCredential>& list);

// Reveals one credential by id.
std::optional<RevealedCredential> reveal_credential(CredentialServiceClient* client, const std::string& id);

std::optional<std::string> derive_github_api_base_for_host(const std::string& host);
std::optional<std::string> derive_gitlab_api_base_for_host(const std::string& host);
std::optional<std::string> derive_gitea_api_base_for_host(const std::string& host);
std::optional<std::string> derive_azure_api_base_for_host(const std::string& host);
std::optional<std::string> derive_bitbucket_api_base_for_remote(const std::string& host,
                                                                const std::optional<std::string>& remote_url);

// The Azure DevOps hosts a token of that service may travel to.
bool is_azure_devops_host(const std::string& normalised_host);

}  // namespace ostrel::gateway::forge
