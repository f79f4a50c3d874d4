// The forge account test of the accounts screen: one authenticated request for the current user,
// straight from the application to the forge, answered with the account it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "commands/record.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::forge {

// The API hosts of the two forges whose public API lives apart from their web host.
inline constexpr char kGitHubApiHost[] = "api.github.com";
inline constexpr char kBitbucketApiHost[] = "api.bitbucket.org";

// The answer of the account test and of the remote account and transport tests.
struct ForgeAccountTestPayload {
  std::string provider_id;
  std::string host;
  std::optional<std::string> account_hint;
  std::string message;
  static constexpr auto fields() {
    using R = ForgeAccountTestPayload;
    return std::tuple{field("provider_id", &R::provider_id), field("host", &R::host),
                      field("account_hint", &R::account_hint), field("message", &R::message)};
  }
};

// The normalised host, else the provider's public host, else "Unsupported forge provider".
Result<std::string> resolve_forge_account_test_host(std::string_view provider_id, std::string_view host);

// The first of the provider's account keys holding a non-blank string, trimmed.
std::optional<std::string> extract_forge_account_hint(std::string_view provider_id, const Json& value);

// Blocks for the whole exchange. The error is the sentence to show.
Result<ForgeAccountTestPayload> run_forge_account_test_blocking(std::string provider_id, std::string host,
                                                                std::optional<std::string> username,
                                                                std::string secret);

// The commands' handlers, listed in the folder's table.
void test_account(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::forge
