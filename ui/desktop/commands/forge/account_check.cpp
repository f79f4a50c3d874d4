/*
 * Tests a forge account by asking the forge for its current user with the given token.
 * test_account reads the arguments and answers; run_forge_account_test_blocking does the work in a
 * fixed order: it settles the host, token and URL, builds the client, adds the credentials and
 * then sends one GET. Only a 2xx reply with a readable JSON body counts as success, while an
 * account name in it is optional.
 */
#include "commands/forge/account_check.h"

#include <exception>

#include "commands/agents/proposal_bridge.h"
#include "commands/answer.h"
#include "commands/forge/accounts.h"
#include "commands/forge/check_client.h"
#include "commands/security/trust_settings.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/json_reader.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::forge {

namespace {

Error account_test_failure(std::string text) { return Error{ErrorCode::kFailedPrecondition, std::move(text)}; }

// The order is a preference: the first key with a usable value wins, so GitHub's login comes
// before its name. A provider not listed gives no keys and therefore no hint.
std::vector<const char*> hint_keys(const std::string& provider) {
  if (provider == "github") return {"login", "name"};
  if (provider == "gitlab") return {"username", "name", "public_email"};
  if (provider == "gitea") return {"login", "full_name", "username"};
  if (provider == "bitbucket") return {"username", "nickname", "display_name", "account_id"};
  return {};
}

}  // namespace

void test_account(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider_id, args.text("providerId"), req);
  OSTREL_READ_ARG(host, args.text("host"), req);
  OSTREL_READ_ARG(username, args.optional_text("username"), req);
  OSTREL_READ_ARG(secret, args.text("secret"), req);
  // Starts as an error only because the real result is assigned inside the try block.
  Result<ForgeAccountTestPayload> r = Error{ErrorCode::kInternal, ""};
  try {
    // A returned error keeps its own code and text, while an exception is turned into kInternal
    // with a prefix.
    r = run_forge_account_test_blocking(*provider_id, *host, *username, *secret);
  } catch (const std::exception& e) {
    return req.responder.fail(
        failure_of(ErrorCode::kInternal, std::string("Failed to run forge account test: ") + e.what()));
  }
  if (!r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(to_json(*r));
}

Result<std::string> resolve_forge_account_test_host(std::string_view provider_id, std::string_view host) {
  if (std::string h = normalize_forge_host(host); !h.empty()) return h;
  if (std::string h = default_forge_host(provider_id); !h.empty()) return h;
  return account_test_failure("Unsupported forge provider");
}

std::optional<std::string> extract_forge_account_hint(std::string_view provider_id, const Json& value) {
  if (!value.is_object()) return std::nullopt;
  for (const char* key : hint_keys(normalize_provider_id(provider_id))) {
    auto it = value.find(key);
    // A missing, null or blank key moves on to the next one: {"login": " ", "name": "dev"} gives
    // "dev" for GitHub.
    if (it == value.end() || !it->is_string()) continue;
    std::string text(trim_unicode_white_space(it->get_ref<const std::string&>()));
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

Result<ForgeAccountTestPayload> run_forge_account_test_blocking(std::string provider_id, std::string host,
                                                                std::optional<std::string> username,
                                                                std::string secret) {
  std::string provider = normalize_provider_id(provider_id);
  auto target = resolve_forge_account_test_host(provider, host);
  if (!target) return std::move(target).error();
  // White space around a pasted token, such as a newline, would otherwise end up in the header
  // line.
  std::string token(trim_unicode_white_space(secret));
  if (token.empty()) return account_test_failure("A non-empty token is required before testing the forge account.");

  std::string display = forge_provider_display_name(provider);
  ForgeTestRequest request;
  if (provider == "github") {
    // The default host is asked through the separate API host at /user; another GitHub host is
    // asked directly, at its own /api/v3/user.
    request.url = *target == default_forge_host("github") ? std::string("https://") + kGitHubApiHost + "/user"
                                                          : "https://" + *target + "/api/v3/user";
  } else if (provider == "gitlab") {
    request.url = "https://" + *target + "/api/v4/user";
  } else if (provider == "gitea") {
    request.url = "https://" + *target + "/api/v1/user";
  } else if (provider == "azure") {
    return account_test_failure(
        "Azure DevOps account tests are not available from the host-level account panel yet. Save the PAT and "
        "validate it against an organization-scoped repository remote.");
  } else if (provider == "bitbucket") {
    // The URL below is fixed to the public API host, so another target is refused instead of
    // having its credentials sent there.
    if (*target != default_forge_host("bitbucket"))
      return account_test_failure(
          "Bitbucket connection tests currently support " + default_forge_host("bitbucket") +
          " only. Save the credential and validate self-hosted Bitbucket against a real repository remote.");
    request.url = std::string("https://") + kBitbucketApiHost + "/2.0/user";
  } else {
    return account_test_failure("Unsupported forge provider");
  }

  // The trust settings are loaded anew for each test.
  auto client = build_forge_test_client(security::load_trust_config());
  if (!client) return std::move(client).error();

  std::optional<std::string> user;
  // A blank username counts as none. Only the Bitbucket branch uses it; the other providers ignore
  // it.
  if (username) {
    std::string u(trim_unicode_white_space(*username));
    if (!u.empty()) user = std::move(u);
  }
  if (provider == "github") {
    request.headers = {"Authorization: Bearer " + token, "Accept: application/vnd.github+json",
                       "X-GitHub-Api-Version: 2022-11-28"};
  } else if (provider == "gitlab") {
    request.headers = {"PRIVATE-TOKEN: " + token};
  } else if (provider == "gitea") {
    request.headers = {"Authorization: token " + token};
  } else {
    // Only Bitbucket gets here, since the URL step has already returned for Azure and unknown
    // providers.
    if (!user) return account_test_failure("Bitbucket connection tests require both username and app password.");
    request.basic = std::make_pair(*user, token);
  }

  auto response = client->get(request);
  if (!response) return account_test_failure("Failed to reach " + display + ": " + response.error().message);
  if (response->status < 200 || response->status > 299) {
    // A body that failed to read is left out, so the refusal and its status are still reported.
    std::string body = response->body_error ? std::string() : response->body;
    auto excerpt = trim_response_excerpt(body);
    return account_test_failure(display + " rejected the token for " + *target + " with " +
                                agents::status_with_reason(response->status) + "." +
                                (excerpt ? " " + *excerpt : std::string()));
  }
  if (response->body_error)
    return account_test_failure("Unable to read " + display + " response body: " + *response->body_error);
  // The forge's reply is outside input: read with the nesting limit before it is kept in order.
  auto read = ostrel::json::parse_limited(response->body);
  if (!read) return account_test_failure("Unable to decode " + display + " response: " + read.error().message);
  // The second parse reads the checked value's own dump and not the raw body, so the nesting limit
  // holds for it too.
  Json value = Json::parse(read->dump());
  auto hint = extract_forge_account_hint(provider, value);
  // Without a hint the sentence ends after the host, and the test still succeeds.
  std::string message = "Validated " + display + " account for " + *target + (hint ? " as " + *hint : "") + ".";
  return ForgeAccountTestPayload{provider, *target, hint, message};
}

}  // namespace ostrel::desktop::commands::forge
