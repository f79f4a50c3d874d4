/*
 * Tests a remote bound to a forge account in two independent ways. For the API test, the builder
 * settles provider, host and repository and picks an endpoint and an authentication kind; the
 * runner turns that request into one GET whose status decides the outcome. For the transport test,
 * git runs ls-remote in the repository with our credential helper, after the remote's name, its
 * URL and the pinned certificates have been checked. Both return the same payload type on success
 * and a readable message on failure.
 */
#include "commands/forge/remote_checks.h"

#include <cstring>

#include "commands/agents/proposal_bridge.h"
#include "commands/forge/accounts.h"
#include "commands/forge/check_client.h"
#include "commands/security/trust_settings.h"
#include "ostrel/common/forge.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/trust.h"
#include "ostrel/git/runner.h"

namespace ostrel::desktop::commands::forge {

namespace {

// The git service's reading of the trust file, so git here runs as it does there.
constexpr formats::TrustFileRules kGitTrustRules{true, true, formats::TrustFileRules::Repeats::AnyTopLevelKey};
constexpr formats::PinProbeOptions kPinProbe{10000, 10000, false};

// Shares one error code among the refusals made here, so callers tell them apart by the text
// alone.
Error remote_test_failure(std::string text) { return Error{ErrorCode::kFailedPrecondition, std::move(text)}; }

// The match is exact, so the id must already have gone through normalize_provider_id. An unknown
// id gives Unspecified, which the request builder refuses.
Forge forge_of(const std::string& provider) {
  if (provider == "github") return Forge::GitHub;
  if (provider == "gitlab") return Forge::GitLab;
  if (provider == "bitbucket") return Forge::Bitbucket;
  if (provider == "azure") return Forge::AzureDevOps;
  if (provider == "gitea") return Forge::Gitea;
  return Forge::Unspecified;
}

// Inverse of forge_of, with an empty id for a forge outside these five. The transport test uses it
// when the caller's provider id normalises to nothing.
std::string provider_of(Forge forge) {
  switch (forge) {
    case Forge::GitHub: return "github";
    case Forge::GitLab: return "gitlab";
    case Forge::Bitbucket: return "bitbucket";
    case Forge::AzureDevOps: return "azure";
    case Forge::Gitea: return "gitea";
    default: return "";
  }
}

// Splits on "/" and drops blank pieces, so leading, trailing or doubled slashes do not shift the
// positions callers index by: "a//b/" gives "a" and "b".
std::vector<std::string> segments(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // Running up to i == size() lets the last piece go through the same path as the others; substr
  // is still valid at that position and gives an empty view, which is dropped.
  while (i <= text.size()) {
    std::size_t j = text.find('/', i);
    if (j == std::string_view::npos) j = text.size();
    std::string_view part = text.substr(i, j - i);
    if (!is_blank(part)) out.emplace_back(part);
    i = j + 1;
  }
  return out;
}

// Joins the half-open range from `from` up to but not including `to`. An empty range gives an
// empty string, which is what happens when "scm" is the first segment of a Bitbucket path.
std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (i == from ? "" : "/") + parts[i];
  return out;
}

// Without a newline, find returns npos and substr takes the whole text. The trim also removes a
// carriage return left before the newline.
std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  return std::string(trim_unicode_white_space(line));
}

bool is_http_url(std::string_view url) {
  std::string lower = ascii_lower(trim_unicode_white_space(url));
  return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

// Public GitHub serves its API from a separate host, while a self-hosted server answers under
// /api/v3 on its own. The comparison with the default host is exact, so pass a normalised host.
std::string github_repo_test_endpoint(std::string_view host, std::string_view repository) {
  if (host == default_forge_host("github"))
    return std::string("https://") + kGitHubApiHost + "/repos/" + std::string(repository);
  return "https://" + std::string(host) + "/api/v3/repos/" + std::string(repository);
}

// GitLab's API takes the full project path, groups included, as a single identifier, which is why
// the repository is not appended as it stands.
std::string gitlab_repo_test_endpoint(std::string_view host, std::string_view repository) {
  return "https://" + std::string(host) + "/api/v4/projects/" + gitlab_project_path(repository);
}

std::string gitea_repo_test_endpoint(std::string_view host, std::string_view repository) {
  return "https://" + std::string(host) + "/api/v1/repos/" + std::string(repository);
}

// Public Bitbucket and a self-hosted server have different REST APIs. The public one takes the
// repository as it stands; the self-hosted one needs project and repository apart, plus the path
// prefix the server may be installed under, which can be read only from the remote URL.
Result<std::string> bitbucket_repo_test_endpoint(std::string_view host, std::string_view remote_url,
                                                 std::string_view repository) {
  if (host == default_forge_host("bitbucket"))
    return std::string("https://") + kBitbucketApiHost + "/2.0/repositories/" + std::string(repository);
  auto split = split_remote_host_and_path(remote_url);
  if (!split) return remote_test_failure("Unable to derive the Bitbucket repository path from the remote URL.");
  std::string_view path = split->path;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // The slashes have to go first: in "scm/P/r.git/" the suffix is found only once the last slash
  // is gone.
  if (path.size() >= 4 && path.substr(path.size() - 4) == ".git") path.remove_suffix(4);
  auto parts = segments(path);
  std::string context;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i] == "scm") {
      context = join(parts, 0, i);
      break;
    }
  auto repo = segments(repository);
  // repo[0] and repo[1] are read below, so exactly two segments must be present.
  if (repo.size() != 2)
    return remote_test_failure("Unable to derive the Bitbucket project and repository from the remote URL.");
  std::string out = "https://" + std::string(host);
  if (!context.empty()) out += "/" + context;
  return out + "/rest/api/latest/projects/" + repo[0] + "/repos/" + repo[1];
}

// Needs exactly organization, project and repository: "org/proj/repo" becomes
// /org/proj/_apis/git/repositories/repo on the given host. Fewer or more segments are refused
// rather than guessed at.
Result<std::string> azure_repo_test_endpoint(std::string_view host, std::string_view repository) {
  auto parts = segments(repository);
  if (parts.size() != 3)
    return remote_test_failure(
        "Unable to derive the Azure DevOps organization, project, and repository from the remote URL.");
  return "https://" + std::string(host) + "/" + parts[0] + "/" + parts[1] + "/_apis/git/repositories/" + parts[2] +
         "?api-version=7.1";
}

// Does no network work: it either returns a complete request or explains which part could not be
// derived. The result goes to run_repo_remote_account_test_blocking together with the token.
Result<RepoRemoteAccountTestRequest> build_repo_remote_account_test_request(std::string_view provider_id,
                                                                            std::string_view binding_host,
                                                                            std::string_view remote_url,
                                                                            std::optional<std::string> username) {
  std::string provider = normalize_provider_id(provider_id);
  // The binding's host wins, then the one in the remote URL, then the provider's public host. A
  // provider without a default host fails here if the first two are empty as well.
  std::string host = normalize_forge_host(binding_host);
  if (host.empty()) host = normalize_forge_host(remote_url);
  if (host.empty()) host = default_forge_host(provider);
  if (host.empty()) return remote_test_failure("Unsupported forge provider");
  std::string display = forge_provider_display_name(provider);
  Forge kind = forge_of(provider);
  auto parsed = parse_forge_remote_repository(remote_url, kind);
  if (!parsed)
    return remote_test_failure("Unable to derive the repository identity from the linked remote URL for " + display +
                               ".");
  // The URL must belong to the same forge as the account, or the token would be tried against an
  // API of another kind. This also stops provider ids that forge_of does not know.
  if (kind == Forge::Unspecified || parsed->forge != kind)
    return remote_test_failure("The linked " + display + " account does not match the selected remote URL.");
  RepoRemoteAccountTestRequest request;
  request.provider_id = provider;
  request.host = host;
  request.repository = parsed->repository;
  // A blank username is stored as absent, not as an empty string, because the Bitbucket case below
  // chooses its authentication by whether one is present.
  if (username) {
    std::string u(trim_unicode_white_space(*username));
    if (!u.empty()) request.username = std::move(u);
  }
  switch (kind) {
    case Forge::GitHub:
      request.endpoint = github_repo_test_endpoint(host, request.repository);
      request.auth = {RemoteTestAuthKind::Bearer, ""};
      break;
    case Forge::GitLab:
      request.endpoint = gitlab_repo_test_endpoint(host, request.repository);
      request.auth = {RemoteTestAuthKind::PrivateToken, ""};
      break;
    case Forge::Gitea:
      request.endpoint = gitea_repo_test_endpoint(host, request.repository);
      request.auth = {RemoteTestAuthKind::Token, ""};
      break;
    case Forge::Bitbucket: {
      auto endpoint = bitbucket_repo_test_endpoint(host, remote_url, request.repository);
      if (!endpoint) return std::move(endpoint).error();
      request.endpoint = *endpoint;
      // With a username the token is sent as a Basic password; without one it is sent as a Bearer
      // token.
      request.auth = request.username ? RepoRemoteTestAuth{RemoteTestAuthKind::Basic, *request.username}
                                      : RepoRemoteTestAuth{RemoteTestAuthKind::Bearer, ""};
      break;
    }
    case Forge::AzureDevOps: {
      auto endpoint = azure_repo_test_endpoint(host, request.repository);
      if (!endpoint) return std::move(endpoint).error();
      request.endpoint = *endpoint;
      // Azure DevOps reads the token from the password half of Basic authentication, so an empty
      // username is acceptable here.
      request.auth = {RemoteTestAuthKind::Basic, request.username.value_or("")};
      break;
    }
    default: return remote_test_failure("Unsupported forge provider");
  }
  return request;
}

std::string credential_token_host(std::string_view provider_id, std::string_view credential_host) {
  std::string host = normalize_forge_host(credential_host);
  return host.empty() ? default_forge_host(provider_id) : host;
}

Result<ForgeAccountTestPayload> run_repo_remote_account_test_blocking(RepoRemoteAccountTestRequest request,
                                                                      std::string token) {
  // Trimmed because a token pasted with a line break would otherwise carry it into the header. A
  // token of white space alone counts as empty and is refused before a client is built.
  std::string secret(trim_unicode_white_space(token));
  if (secret.empty())
    return remote_test_failure("A non-empty token is required before validating the linked remote account.");
  auto client = build_forge_test_client(security::load_trust_config());
  if (!client) return std::move(client).error();
  std::string display = forge_provider_display_name(request.provider_id);
  ForgeTestRequest get;
  get.url = request.endpoint;
  // The username matters to Basic alone; the other kinds differ just in the header name or the
  // word before the token.
  switch (request.auth.kind) {
    case RemoteTestAuthKind::Bearer: get.headers.push_back("Authorization: Bearer " + secret); break;
    case RemoteTestAuthKind::PrivateToken: get.headers.push_back("PRIVATE-TOKEN: " + secret); break;
    case RemoteTestAuthKind::Token: get.headers.push_back("Authorization: token " + secret); break;
    case RemoteTestAuthKind::Basic: get.basic = std::make_pair(request.auth.username, secret); break;
  }
  if (request.provider_id == "github") {
    get.headers.push_back("Accept: application/vnd.github+json");
    get.headers.push_back("X-GitHub-Api-Version: 2022-11-28");
  }
  auto response = client->get(get);
  if (!response)
    return remote_test_failure("Failed to reach " + display + " for " + request.repository + ": " +
                               response.error().message);
  // Redirects are not followed by the client, so a 3xx also counts as a rejection. On a 2xx the
  // body is not looked at.
  if (response->status < 200 || response->status > 299) {
    // A body that broke off is left out of the message, but the status that came with it is still
    // reported.
    auto excerpt = trim_response_excerpt(response->body_error ? std::string() : response->body);
    return remote_test_failure(display + " rejected the linked account for " + request.repository + " on " +
                               request.host + " with " + agents::status_with_reason(response->status) + "." +
                               (excerpt ? " " + *excerpt : std::string()));
  }
  return ForgeAccountTestPayload{
      request.provider_id, request.host, request.username,
      "Validated " + display + " account for " + request.host + " against " + request.repository + "."};
}

// For the path /opt/it's/app the result is !'/opt/it'\''s/app' credential-helper. The leading "!"
// makes git run the text as a shell command instead of looking for a program named
// git-credential-something.
std::string credential_helper_command(const std::string& helper_program) {
  std::string quoted = "'";
  for (char c : lossy_utf8(helper_program)) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added, and the string opened again.
    if (c == '\'') quoted += "'\\''";
    else quoted.push_back(c);
  }
  return "!" + quoted + "' credential-helper";
}

Result<ForgeAccountTestPayload> run_repo_remote_transport_test_blocking(
    const std::string& repo_id, const std::filesystem::path& repo_dir, const std::string& remote_name,
    const std::string& helper_program, std::string_view provider_id, std::string_view host,
    std::optional<std::string> account_hint) {
  // Anything git could read as an option is refused as a name.
  if (auto refusal = git::refuse_option_name(remote_name, "Remote name")) return remote_test_failure(*refusal);
  // ls-remote also accepts a URL or a path in place of a name, so the name is first looked up
  // among the configured remotes. Otherwise a name that is not configured could be taken for a
  // repository location.
  git::GitRun list;
  list.args = {"remote"};
  list.cwd = repo_dir;
  list.read_only = true;
  auto names = git::run_git_query(list);
  if (!names) return remote_test_failure(names.error().message);
  bool known = false;
  for (std::size_t i = 0; i < names->size();) {
    std::size_t j = names->find('\n', i);
    if (j == std::string::npos) j = names->size();
    // Compares the whole line, so "origin" is not found in "origin-old".
    if (names->compare(i, j - i, remote_name) == 0) known = true;
    i = j + 1;
  }
  if (!known) return remote_test_failure("No such remote: " + bounded_quote(remote_name));
  // --get-url prints the address after git's insteadOf rewrites and exits without contacting the
  // server, so the checks below see the URL that git will really use.
  git::GitRun get_url;
  get_url.args = {"ls-remote", "--get-url", "--", remote_name};
  get_url.cwd = repo_dir;
  get_url.read_only = true;
  auto url = git::run_git_query(get_url);
  if (!url) return remote_test_failure(url.error().message);
  std::string remote_url = first_line(*url);
  // Our helper answers only HTTP(S) requests: any other transport would pass without the account.
  if (!is_http_url(remote_url))
    return remote_test_failure(
        "Remote " + remote_name +
        " does not use HTTP(S), so its linked account is not used by Git transport and was not tested.");

  auto run_dir = ostrel_run_dir();
  if (!run_dir) return remote_test_failure(run_dir.error().message);
  formats::TrustSettings trust = formats::load_trust_settings(*run_dir / "security" / "trust.json", kGitTrustRules);
  if (!trust.disable_cert_validation) {
    std::string remote_host = normalize_forge_host(remote_url);
    const std::uint16_t remote_port = formats::pin_port_of_url(remote_url);
    // Pins are probed on a separate connection before git starts, so a mismatch is reported
    // without git having sent the credentials. Each pin covering this host and port has to pass;
    // one failure ends the test.
    for (const auto& pin : trust.pinned_certs) {
      if (remote_host.empty() || pin.port != remote_port || !formats::pin_host_covers(pin.host, remote_host)) continue;
      formats::PinCheck check = formats::check_pin(remote_host, pin, kPinProbe);
      if (!check.ok()) return remote_test_failure(formats::pin_failure_text(check, remote_host, pin));
    }
  }

  git::GitRun run;
  // Asking for HEAD reaches the server and authenticates without fetching objects. An empty
  // repository passes too, since ls-remote exits with 0 even when no ref matches.
  run.args = {"ls-remote", "--symref", "--", remote_name, "HEAD"};
  run.cwd = repo_dir;
  formats::apply_trust_env(run.env, trust);
  // The empty value first drops every helper the user configured: only ours may answer.
  run.env.emplace_back("GIT_CONFIG_COUNT", "3");
  // GIT_CONFIG_COUNT must equal the number of key and value pairs, numbered from 0. Adding a pair
  // means raising the count, or git ignores it. The order of pairs 0 and 1 matters, as the reset
  // clears helpers listed before it.
  run.env.emplace_back("GIT_CONFIG_KEY_0", "credential.helper");
  run.env.emplace_back("GIT_CONFIG_VALUE_0", "");
  run.env.emplace_back("GIT_CONFIG_KEY_1", "credential.helper");
  run.env.emplace_back("GIT_CONFIG_VALUE_1", credential_helper_command(helper_program));
  // By default git leaves the path out of HTTP credential requests; with this set the helper also
  // learns which repository is asked for, so accounts on one host can be told apart.
  run.env.emplace_back("GIT_CONFIG_KEY_2", "credential.useHttpPath");
  run.env.emplace_back("GIT_CONFIG_VALUE_2", "true");
  // The helper is started by git and inherits these variables, which tell it the repository and
  // remote under test.
  run.env.emplace_back("OSTREL_ACTIVE_REPO_ID", repo_id);
  run.env.emplace_back("OSTREL_ACTIVE_REMOTE_NAME", remote_name);
  git::GitResult result = git::run_git(run);
  // Not having started at all is kept apart from a failed run: there is no output or exit code
  // then, just an errno.
  if (!result.started)
    return remote_test_failure("Unable to execute git ls-remote: " + std::string(std::strerror(result.start_errno)));
  // The message prefers git's own words: error output first, then standard output, and the bare
  // status only when both are blank.
  if (!result.ok()) {
    std::string err(trim_unicode_white_space(lossy_utf8(result.err)));
    if (!err.empty()) return remote_test_failure(err);
    std::string out(trim_unicode_white_space(lossy_utf8(result.out)));
    if (!out.empty()) return remote_test_failure(out);
    // A negative exit code marks a process ended by a signal, so the signal number is reported in
    // its place.
    if (result.exit_code < 0)
      return remote_test_failure("git ls-remote exited with status signal: " + std::to_string(result.term_signal));
    return remote_test_failure("git ls-remote exited with status exit status: " + std::to_string(result.exit_code));
  }
  // The provider is needed just for the payload here, so an empty id is filled in from the host
  // instead of failing a test that has already succeeded.
  std::string provider = normalize_provider_id(provider_id);
  if (provider.empty()) provider = provider_of(infer_forge_from_host(host));
  return ForgeAccountTestPayload{
      provider, normalize_forge_host(host), std::move(account_hint),
      "Git transport to " + remote_name + " succeeded using the current remote URL and credential helper."};
}

}  // namespace ostrel::desktop::commands::forge
