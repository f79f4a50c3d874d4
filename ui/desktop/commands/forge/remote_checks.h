// The two checks of a remote bound to a forge account: the forge's REST API asked for the
// remote's repository with the bound token, and git itself reaching the remote through our
// credential helper.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/forge/account_check.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::forge {

enum class RemoteTestAuthKind { Bearer, Basic, PrivateToken, Token };

struct RepoRemoteTestAuth {
  RemoteTestAuthKind kind = RemoteTestAuthKind::Bearer;
  std::string username;  // Basic only
};

struct RepoRemoteAccountTestRequest {
  std::string provider_id;
  std::string host;
  std::string repository;
  std::string endpoint;
  std::optional<std::string> username;
  RepoRemoteTestAuth auth;
};

std::string github_repo_test_endpoint(std::string_view host, std::string_view repository);
std::string gitlab_repo_test_endpoint(std::string_view host, std::string_view repository);
std::string gitea_repo_test_endpoint(std::string_view host, std::string_view repository);
Result<std::string> bitbucket_repo_test_endpoint(std::string_view host, std::string_view remote_url,
                                                 std::string_view repository);
// On the binding's host: an organisation's own server answers there, not the public host.
Result<std::string> azure_repo_test_endpoint(std::string_view host, std::string_view repository);

Result<RepoRemoteAccountTestRequest> build_repo_remote_account_test_request(std::string_view provider_id,
                                                                            std::string_view binding_host,
                                                                            std::string_view remote_url,
                                                                            std::optional<std::string> username);

// The host a token may be sent to: its credential's host, or the provider's public host when the
// credential names none.
std::string credential_token_host(std::string_view provider_id, std::string_view credential_host);

// Blocks for the whole exchange; the token goes only into the request's authentication.
Result<ForgeAccountTestPayload> run_repo_remote_account_test_blocking(RepoRemoteAccountTestRequest request,
                                                                      std::string token);

// `!'<program>' credential-helper`: single quotes, so the shell git starts it through reads the
// path literally, whatever quotes or "$" it holds.
std::string credential_helper_command(const std::string& helper_program);

// Runs `git ls-remote --symref -- <remote> HEAD` in the repository with only our credential
// helper, the trust settings and pins applied. Blocks; no time-out (git never prompts).
Result<ForgeAccountTestPayload> run_repo_remote_transport_test_blocking(
    const std::string& repo_id, const std::filesystem::path& repo_dir, const std::string& remote_name,
    const std::string& helper_program, std::string_view provider_id, std::string_view host,
    std::optional<std::string> account_hint);

}  // namespace ostrel::desktop::commands::forge
