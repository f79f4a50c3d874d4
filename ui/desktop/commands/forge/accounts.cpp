/*
 * Stores which credential is the default for a forge provider and host, lists those choices, and
 * supplies the forges' names and public hosts. set_default looks the credential up at the gateway,
 * has validate_forge_default_credential judge it, writes the preferences file and then asks for an
 * adapter refresh. The order matters: a refused credential leaves the file untouched, and the
 * refresh runs after the new choice is saved.
 */
#include "commands/forge/accounts.h"

#include <system_error>

#include "commands/answer.h"
#include "commands/forge/refresh.h"
#include "commands/forge/records.h"
#include "commands/record.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/text.h"
#include "ostrel/formats/account_writers.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::forge {
namespace v1 = ::gitclient::v1;

namespace {

// Keeps the order of the records; an empty list gives an empty array, not null.
Json preferences_json(const std::vector<formats::ForgeAccountPreference>& records) {
  Json out = Json::array();
  for (const auto& r : records)
    out.push_back(to_json(ForgeAccountPreferencePayload{r.provider_id, r.host, r.credential_id}));
  return out;
}

Error failure(std::string text) { return Error{ErrorCode::kFailedPrecondition, std::move(text)}; }

}  // namespace

void set_default(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(provider_id, args.text("providerId"), req);
  OSTREL_READ_ARG(host, args.text("host"), req);
  OSTREL_READ_ARG(credential_id, args.optional_text("credentialId"), req);
  // A missing, null or blank id skips the lookup and the check, so a preference can be saved with
  // no credential behind it.
  std::string wanted(trim_unicode_white_space(credential_id->value_or("")));
  if (!wanted.empty()) {
    auto r = unary_call(*app.clients.credential, &v1::CredentialService::Stub::ListCredentials,
                        v1::ListCredentialsRequest());
    if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
    // Points into the response held by r, so it may be used only inside this block, while r is
    // alive.
    const v1::CredentialMetadata* found = nullptr;
    for (const auto& item : std::get<v1::ListCredentialsResponse>(r).items())
      if (item.id() == wanted) {
        found = &item;
        break;
      }
    if (!found) return req.responder.fail(failure_of(ErrorCode::kNotFound, "The selected credential no longer exists"));
    if (auto ok = validate_forge_default_credential(*found, *provider_id, *host); !ok)
      return req.responder.fail(failure_of(ok.error()));
  }
  formats::ForgeAccountPreference record{*provider_id, *host, credential_id->value_or("")};
  std::vector<formats::ForgeAccountPreference> saved;
  // The callback edits the list in place, and the call hands back the updated list, which becomes
  // the answer without a second load.
  auto updated = formats::update_forge_account_preferences(app.account_files,
                                                           [&](std::vector<formats::ForgeAccountPreference>& list) {
                                                             formats::upsert_forge_account_preference(list, record);
                                                           });
  if (!updated) return req.responder.fail(failure_of(updated.error()));
  saved = std::move(*updated);
  // The preference is already saved here, so a failed refresh is only logged and the command still
  // succeeds. The refresh command below reports the same failure as its own.
  if (auto r = refresh_forge_adapters(app.clients); !r)
    log_warning("Forge account preference updated but forge adapters could not be refreshed", r.error().message);
  req.responder.ok(preferences_json(saved));
}

void list_preferences(AppState&, CommandRequest req) {
  auto file = formats::load_forge_account_preferences();
  if (!file) return req.responder.fail(failure_of(file.error()));
  req.responder.ok(preferences_json(file->accounts));
}

void refresh(AppState& app, CommandRequest req) {
  auto r = refresh_forge_adapters(app.clients);
  if (!r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(nullptr);
}

// Checks the kind first, then the provider, then the host, and returns the first refusal. Both
// sides of a comparison pass through the same normaliser, so spellings that normalise alike count
// as equal. A credential whose service is gitlab is refused for provider github, whatever its
// host.
Result<> validate_forge_default_credential(const v1::CredentialMetadata& credential, std::string_view provider_id,
                                           std::string_view host) {
  if (credential.kind() != 1) return failure("The default forge account must reference a token credential");
  std::string service = normalize_provider_id(credential.service());
  if (!service.empty() && service != normalize_provider_id(provider_id))
    return failure("The selected credential belongs to a different forge provider");
  std::string own_host = normalize_host_and_port(credential.host());
  if (!own_host.empty() && own_host != normalize_host_and_port(host))
    return failure("The selected credential belongs to a different forge host");
  return success();
}

// Matches on the normalised id; the fallback name keeps the result non-empty for an unknown
// provider.
std::string forge_provider_display_name(std::string_view provider_id) {
  std::string id = normalize_provider_id(provider_id);
  if (id == "github") return "GitHub";
  if (id == "gitlab") return "GitLab";
  if (id == "gitea") return "Gitea";
  if (id == "bitbucket") return "Bitbucket";
  if (id == "azure") return "Azure DevOps";
  return "Forge";
}

// Knows the same five ids as forge_provider_display_name; a provider added to one needs adding to
// the other.
std::string default_forge_host(std::string_view provider_id) {
  std::string id = normalize_provider_id(provider_id);
  if (id == "github") return "github.com";
  if (id == "gitlab") return "gitlab.com";
  if (id == "gitea") return "gitea.com";
  if (id == "bitbucket") return "bitbucket.org";
  if (id == "azure") return "dev.azure.com";
  return "";
}

}  // namespace ostrel::desktop::commands::forge
