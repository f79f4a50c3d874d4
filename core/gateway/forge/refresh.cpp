/*
 * Builds a fresh set of forge adapters from environment variables and stored credentials, then
 * hands it to the registry in one piece. For each forge, a register function adds at most one
 * default adapter and then one adapter per host that has a usable stored credential. They share a
 * Step, which carries the map being filled, the credential client, the context and the logger. An
 * adapter that cannot be built is logged and left out, and the remaining ones still go ahead. The
 * forge numbers used as keys are 1 GitHub, 2 GitLab, 3 Bitbucket, 4 Azure DevOps and 5 Gitea.
 */
#include "forge/refresh.h"

#include <cstdlib>

#include "forge/azure/azure_adapter.h"
#include "forge/bitbucket/bitbucket_adapter.h"
#include "forge/credentials.h"
#include "forge/gitea/gitea_adapter.h"
#include "forge/github/github_adapter.h"
#include "forge/gitlab/gitlab_adapter.h"
#include "ostrel/base/utf8.h"
#include "startup/loggers.h"

namespace ostrel::gateway::forge {
namespace {

using Entries = std::map<AdapterKey, std::shared_ptr<const ForgeAdapter>>;

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A value that is not valid UTF-8 counts as unset, so it neither reaches an adapter nor blocks
  // the stored credential.
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// Turns a Result holding a concrete adapter into a pointer to the common base. On failure it
// returns null and puts the reason in *error, which the callers log.
template <class R>
std::shared_ptr<const ForgeAdapter> built(R result, std::string* error) {
  if (!result.ok()) {
    *error = result.error().message;
    return nullptr;
  }
  return std::move(*result);
}

// Holds references into the refresh that created it, so it must not outlive that call.
struct Step {
  Entries& entries;
  CredentialServiceClient* client;
  const ForgeContext& context;
  std::shared_ptr<spdlog::logger> log;

  // An empty host marks the default adapter of a forge.
  void put_default(int32_t forge, std::shared_ptr<const ForgeAdapter> a) { entries[{forge, ""}] = std::move(a); }
  // Stored under the forge number and also under 0, so that a lookup knowing only the host can
  // find it. If two forges register the same host, the later one takes the 0 key.
  void put_host(int32_t forge, const std::string& host, const std::shared_ptr<const ForgeAdapter>& a) {
    entries[{forge, host}] = a;
    entries[{0, host}] = a;
  }

  // Host-scoped adapters for every host with a stored token of `provider`.
  template <class Make>
  void hosts(const char* provider, int32_t forge, const char* warning, Make&& make) {
    for (const auto& [host, cred] : select_credentials_by_host(list_host_credentials(client, provider))) {
      std::string error;
      std::shared_ptr<const ForgeAdapter> a = make(host, cred, &error);
      // Null with an error text is a failure worth a warning; null without one means that make
      // chose to skip this host.
      if (!a) {
        if (!error.empty()) log->warn("{} host={} error={}", warning, host, error);
        continue;
      }
      put_host(forge, host, a);
    }
  }
};

void register_github(Step& s) {
  auto token_var = env("GITHUB_TOKEN");
  auto base = env("GITHUB_API_BASE");
  std::optional<std::string> token = token_var;
  bool from_store = false;
  // The variable wins; the store is asked for the default credential only when the variable is
  // unset.
  if (!token_var)
    if (auto stored = lookup_default_credential(s.client, "github", "github.com")) {
      token = stored->secret;
      from_store = true;
    }
  // A base address alone is enough, in which case the adapter is created without a token.
  if (token || base) {
    std::string error;
    if (auto a = built(github::GithubAdapter::create(token, base, s.context), &error)) {
      s.put_default(1, a);
      s.log->info(from_store ? "GitHub adapter enabled using credential vault token" : "GitHub adapter enabled");
    } else {
      s.log->warn("Failed to initialize GitHub adapter; mock data will be used error={}", error);
    }
  }
  // Host-scoped adapters take their API base from the host, not from GITHUB_API_BASE, which
  // affects only the default adapter.
  s.hosts("github", 1, "Failed to initialize host-scoped GitHub adapter",
          [&](const std::string& host, const RevealedCredential& c, std::string* error) {
            return built(github::GithubAdapter::create(c.secret, derive_github_api_base_for_host(host), s.context),
                         error);
          });
}

void register_gitlab(Step& s) {
  auto token_var = env("GITLAB_TOKEN");
  auto base = env("GITLAB_API_BASE");
  std::optional<std::string> token = token_var;
  bool from_store = false;
  // Same precedence as for GitHub: the stored token is looked up only in the absence of the
  // variable.
  if (!token_var)
    if (auto stored = lookup_default_credential(s.client, "gitlab", "gitlab.com")) {
      token = stored->secret;
      from_store = true;
    }
  if (token || base) {
    std::string error;
    if (auto a = built(gitlab::GitlabAdapter::create(token, base, s.context), &error)) {
      s.put_default(2, a);
      s.log->info(from_store ? "GitLab adapter enabled using credential vault token" : "GitLab adapter enabled");
    } else {
      s.log->warn("Failed to initialize GitLab adapter; mock data will be used error={}", error);
    }
  }
  s.hosts("gitlab", 2, "Failed to initialize host-scoped GitLab adapter",
          [&](const std::string& host, const RevealedCredential& c, std::string* error) {
            return built(gitlab::GitlabAdapter::create(c.secret, derive_gitlab_api_base_for_host(host), s.context),
                         error);
          });
}

void register_gitea(Step& s) {
  auto token = env("GITEA_TOKEN");
  auto base = env("GITEA_API_BASE");
  // The default adapter comes from the variables alone; stored Gitea tokens are used only for
  // their own hosts below.
  if (token || base) {
    std::string error;
    if (auto a = built(gitea::GiteaAdapter::create(token, base, s.context), &error)) {
      s.put_default(5, a);
      s.log->info("Gitea adapter enabled");
    } else {
      s.log->warn("Failed to initialize Gitea adapter; mock data will be used error={}", error);
    }
  }
  s.hosts("gitea", 5, "Failed to initialize host-scoped Gitea adapter",
          [&](const std::string& host, const RevealedCredential& c, std::string* error) {
            return built(gitea::GiteaAdapter::create(c.secret, derive_gitea_api_base_for_host(host), s.context), error);
          });
}

void register_bitbucket(Step& s) {
  auto user_var = env("BITBUCKET_USERNAME");
  auto pass_var = env("BITBUCKET_APP_PASSWORD");
  auto base = env("BITBUCKET_API_BASE");
  std::optional<RevealedCredential> stored;
  // One missing half is enough to ask the store. Each half is then chosen separately, so a
  // username from the environment can be paired with a stored password.
  if (!user_var || !pass_var) stored = lookup_default_credential(s.client, "bitbucket", "bitbucket.org");
  std::optional<std::string> user = user_var ? user_var
                                    : stored ? std::optional(stored->meta.username())
                                             : std::nullopt;
  std::optional<std::string> pass = pass_var ? pass_var : stored ? std::optional(stored->secret) : std::nullopt;
  // Both halves are required, and unlike for GitHub a base address alone enables nothing.
  if (user && pass) {
    std::string error;
    if (auto a = built(bitbucket::BitbucketAdapter::create(user, pass, base, s.context), &error)) {
      s.put_default(3, a);
      s.log->info(stored ? "Bitbucket adapter enabled using credential vault entry" : "Bitbucket adapter enabled");
    } else {
      s.log->warn("Failed to initialize Bitbucket adapter; mock data will be used error={}", error);
    }
  }
  s.hosts("bitbucket", 3, "Failed to initialize host-scoped Bitbucket adapter",
          [&](const std::string& host, const RevealedCredential& c,
              std::string* error) -> std::shared_ptr<const ForgeAdapter> {
            // Other hosts are skipped without a warning, because the error text stays empty.
            if (host != "bitbucket.org") return nullptr;
            return built(bitbucket::BitbucketAdapter::create(c.meta.username(), c.secret, std::nullopt, s.context),
                         error);
          });
}

void register_azure(Step& s) {
  auto token_var = env("AZURE_DEVOPS_TOKEN");
  auto base = env("AZURE_DEVOPS_API_BASE");
  std::optional<RevealedCredential> stored;
  if (!token_var) stored = lookup_default_credential(s.client, "azure", "dev.azure.com");
  std::optional<std::string> token = token_var ? token_var : stored ? std::optional(stored->secret) : std::nullopt;
  // Only a token enables the default adapter; a base address or username without one is ignored.
  if (token) {
    std::optional<std::string> user = env("AZURE_DEVOPS_USERNAME");
    // The store was consulted only if the token variable was unset, so a stored username is never
    // combined with a token from the environment.
    if (!user && stored) user = stored->meta.username();
    std::string error;
    if (auto a = built(azure::AzureDevOpsAdapter::create(token, user, base, s.context), &error)) {
      s.put_default(4, a);
      s.log->info(token_var ? "Azure DevOps adapter enabled"
                            : "Azure DevOps adapter enabled using credential vault token");
    } else {
      s.log->warn("Failed to initialize Azure DevOps adapter; mock data will be used error={}", error);
    }
  }
  s.hosts("azure", 4, "Failed to initialize host-scoped Azure DevOps adapter",
          [&](const std::string& host, const RevealedCredential& c,
              std::string* error) -> std::shared_ptr<const ForgeAdapter> {
            // A stored credential for a host that is not an Azure DevOps one is passed over
            // silently.
            if (!is_azure_devops_host(host)) return nullptr;
            return built(azure::AzureDevOpsAdapter::create(c.secret, c.meta.username(),
                                                           derive_azure_api_base_for_host(host), s.context),
                         error);
          });
}

}  // namespace

// The lock covers the whole rebuild. Without it, a slower refresh that started earlier could
// overwrite the result of a newer one.
void ForgeRefresher::refresh() {
  std::lock_guard lock(mu_);
  Entries entries;
  // May be null when the runtime has no clients; the pointer is handed on to the credential
  // lookups as it is.
  CredentialServiceClient* client = runtime_.clients ? runtime_.clients->credentials.get() : nullptr;
  Step step{entries, client, runtime_.context, startup::logger(startup::kLogMain)};
  register_github(step);
  register_gitlab(step);
  register_gitea(step);
  register_bitbucket(step);
  register_azure(step);
  // Adapters absent from the new map are not carried over by this function, so the swap has to
  // wait until all five register calls are done.
  runtime_.registry->replace_dynamic(std::move(entries));
  step.log->info("Forge adapters refreshed");
}

}  // namespace ostrel::gateway::forge
