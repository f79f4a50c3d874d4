/*
 * Reads the many ways a git remote or host is written and reduces them to a normalised host, a
 * kind of forge and a repository path. Host questions go through split_host_and_port. A full
 * remote is first cut into host and path, then the host picks the forge, and the forge decides
 * which pieces of the path name the repository. The cutting helpers return views into their
 * argument, so that text must outlive the pieces; join makes the owned copy that leaves.
 */
#include "ostrel/common/forge.h"

#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace ostrel {
namespace {

constexpr std::string_view kGitHubHost = "github.com";
constexpr std::string_view kGitLabHost = "gitlab.com";
constexpr std::string_view kGiteaHost = "gitea.com";
constexpr std::string_view kBitbucketHost = "bitbucket.org";
constexpr std::string_view kAzureDevOpsHost = "dev.azure.com";
constexpr std::string_view kAzureDevOpsSshHost = "ssh.dev.azure.com";
constexpr std::string_view kAzureDevOpsLegacySuffix = ".visualstudio.com";

std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

std::string_view strip_trailing(std::string_view s, char c) {
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// Without c the whole text comes back, so a host with no user-info passes through unchanged.
std::string_view after_last(std::string_view s, char c) {
  auto pos = s.rfind(c);
  return pos == std::string_view::npos ? s : s.substr(pos + 1);
}

std::string_view before_first(std::string_view s, char c) { return s.substr(0, s.find(c)); }

// The text between the first "://" and the next one (or the end).
std::string_view url_rest(std::string_view s) {
  // Callers make sure there is a "://" first. Without one, npos + 3 wraps round to 2 and the text
  // would lose its first two characters.
  auto rest = s.substr(s.find("://") + 3);
  return rest.substr(0, rest.find("://"));
}

struct HostAndPort {
  std::string scheme;     // lower-case; empty without one
  std::string host;       // lower-case; an IPv6 address in brackets
  std::string_view port;  // as written, trimmed; empty without one
};

// The host and port of a host name, "host:port", URL or scp-like address. The authority ends at
// the first "/", "?" or "#", and user-info at its last "@" (a password may hold "@"). An IPv6
// address is written in brackets, with the port after the closing one; one written bare (more
// than one ":") is taken whole, with no port, and gets its brackets, so both forms compare equal.
HostAndPort split_host_and_port(std::string_view text) {
  HostAndPort out;
  std::string_view s = text;
  // url_rest leaves no "://" behind, so this runs at most twice: the second pass trims and
  // unquotes what followed the scheme.
  for (;;) {
    s = strip_trailing(strip_quotes(trim_unicode_white_space(s)), '/');
    if (s.empty()) return out;
    auto sep = s.find("://");
    if (sep == std::string_view::npos) break;
    out.scheme = ascii_lower(trim_unicode_white_space(s.substr(0, sep)));
    s = url_rest(s);
  }
  s = s.substr(0, s.find_first_of("/?#"));
  s = trim_unicode_white_space(after_last(s, '@'));
  std::string_view host;
  if (s.starts_with('[')) {
    const auto close = s.find(']');
    if (close == std::string_view::npos || close == 1) return out;  // no address inside
    host = s.substr(0, close + 1);
    std::string_view rest = s.substr(close + 1);
    if (rest.starts_with(':')) out.port = trim_unicode_white_space(rest.substr(1));
  } else if (std::count(s.begin(), s.end(), ':') > 1) {
    out.host = "[" + ascii_lower(s) + "]";
    return out;
  } else {
    const auto colon = s.find(':');
    host = trim_unicode_white_space(s.substr(0, colon));
    if (colon != std::string_view::npos) out.port = trim_unicode_white_space(s.substr(colon + 1));
  }
  out.host = ascii_lower(host);
  return out;
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece, so
// the result has at least one element.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> pieces;
  for (;;) {
    auto pos = s.find(sep);
    pieces.push_back(s.substr(0, pos));
    if (pos == std::string_view::npos) return pieces;
    s.remove_prefix(pos + 1);
  }
}

std::vector<std::string_view> non_blank_pieces(std::string_view path) {
  std::vector<std::string_view> kept;
  for (auto piece : split(path, '/')) {
    // Only the test trims; a piece is kept as it was written.
    if (!trim_unicode_white_space(piece).empty()) kept.push_back(piece);
  }
  return kept;
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  bool first = true;
  for (auto piece : pieces) {
    if (!first) out += '/';
    out += piece;
    first = false;
  }
  return out;
}

std::optional<std::string> bitbucket_repository(std::string_view host, std::string_view path) {
  auto pieces = non_blank_pieces(path);
  // Also keeps the size() - 2 at the end from wrapping below zero.
  if (pieces.size() < 2) return std::nullopt;
  if (normalize_forge_host(host) == kBitbucketHost) return join({pieces[0], pieces[1]});
  // Self-hosted servers serve repositories under ".../scm/<project>/<repo>".
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] != "scm") continue;
    // "ctx/scm/PROJ/repo" has "scm" at 1, and 1 + 2 < 4, so it gives "PROJ/repo". With fewer than
    // two pieces after "scm" the search ends and the last two pieces are used instead.
    if (i + 2 < pieces.size()) return join({pieces[i + 1], pieces[i + 2]});
    break;
  }
  return join({pieces[pieces.size() - 2], pieces[pieces.size() - 1]});
}

std::optional<std::string> azure_repository(std::string_view host, std::string_view path) {
  auto pieces = non_blank_pieces(path);
  // Index 3 is read below, so four pieces are needed. "v3/org/proj/repo" and "org/proj/_git/repo"
  // both give "org/proj/repo"; a longer path that fits neither form still gets the legacy test.
  if (pieces.size() > 3) {
    if (pieces[0] == "v3") return join({pieces[1], pieces[2], pieces[3]});    // SSH form
    if (pieces[2] == "_git") return join({pieces[0], pieces[1], pieces[3]});  // HTTPS form
  }
  // Legacy hosting names the organisation in the host: org.<suffix>/project/_git/repo.
  auto normalized = normalize_forge_host(host);
  if (normalized.ends_with(kAzureDevOpsLegacySuffix) && pieces.size() > 2 && pieces[1] == "_git") {
    // The organisation is the first label of the host: "org.visualstudio.com" with
    // "proj/_git/repo" gives "org/proj/repo", the same text as the newer forms.
    auto org = trim_unicode_white_space(before_first(normalized, '.'));
    if (org.empty()) return std::nullopt;
    return join({org, pieces[0], pieces[2]});
  }
  return std::nullopt;
}

}  // namespace

std::string normalize_forge_host(std::string_view host_or_url) { return split_host_and_port(host_or_url).host; }

std::string normalize_host_and_port(std::string_view host_or_url) {
  const HostAndPort parts = split_host_and_port(host_or_url);
  if (parts.host.empty()) return {};
  // Leading zeros go, down to one digit, so "0443" and "443" compare equal.
  std::string_view port = parts.port;
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos) return parts.host;
  const std::string_view default_port = parts.scheme == "http" ? "80" : parts.scheme == "ssh" ? "22" : "443";
  if (port == default_port) return parts.host;
  return parts.host + ":" + std::string(port);
}

Forge infer_forge_from_host(std::string_view host_or_url) {
  auto host = normalize_forge_host(host_or_url);
  // Matches anywhere in the host, so "gitlab.example.com" counts as GitLab. A host holding two of
  // the words goes to the first one tested, which makes the order below part of the result.
  auto has = [&](std::string_view word) { return host.find(word) != std::string::npos; };
  if (host.empty()) return Forge::Unspecified;
  if (host == kGitHubHost || has("github")) return Forge::GitHub;
  if (host == kGitLabHost || has("gitlab")) return Forge::GitLab;
  if (host == kGiteaHost || has("gitea")) return Forge::Gitea;
  if (host == kBitbucketHost || has("bitbucket")) return Forge::Bitbucket;
  if (host == kAzureDevOpsHost || host == kAzureDevOpsSshHost || host.ends_with(kAzureDevOpsLegacySuffix)) {
    return Forge::AzureDevOps;
  }
  return Forge::Unspecified;
}

std::string normalize_provider_id(std::string_view provider_id) {
  return ascii_lower(trim_unicode_white_space(provider_id));
}

std::optional<RemoteHostAndPath> split_remote_host_and_path(std::string_view remote_url) {
  auto s = strip_quotes(trim_unicode_white_space(remote_url));
  if (s.empty()) return std::nullopt;
  bool has_scheme = s.find("://") != std::string_view::npos;

  // scp-like form: [user@]host:path
  if (!has_scheme && s.find(':') != std::string_view::npos) {
    auto colon = s.find(':');
    auto host = trim_unicode_white_space(s.substr(0, colon));
    auto path = trim_unicode_white_space(s.substr(colon + 1));
    // A bare word or a drive letter before the ":" is not a host.
    if (host.find_first_of("@.") != std::string_view::npos) {
      host = trim_unicode_white_space(after_last(host, '@'));
      if (!host.empty() && !path.empty()) return RemoteHostAndPath{std::string(host), std::string(path)};
    }
  }

  // Plain paths such as "/srv/repo" end here, as do the words and drive letters turned down above.
  if (!has_scheme) return std::nullopt;
  auto rest = after_last(url_rest(s), '@');
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto host = trim_unicode_white_space(rest.substr(0, slash));
  auto path = trim_unicode_white_space(rest.substr(slash + 1));
  if (host.empty() || path.empty()) return std::nullopt;
  return RemoteHostAndPath{std::string(host), std::string(path)};
}

std::optional<ForgeRemoteRepository> parse_forge_remote_repository(std::string_view remote_url, Forge fallback) {
  auto split_url = split_remote_host_and_path(remote_url);
  if (!split_url) return std::nullopt;
  auto forge = infer_forge_from_host(split_url->host);
  // The caller's forge counts only when the host name says nothing; it does not override a
  // recognised host.
  if (forge == Forge::Unspecified) forge = fallback;

  std::string_view path = split_url->path;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Slashes come off before the suffix, since "o/r.git/" does not end in ".git".
  path = strip_trailing(path, '/');
  while (path.ends_with(".git")) path.remove_suffix(4);
  if (path.empty()) return std::nullopt;

  std::optional<std::string> repository;
  switch (forge) {
    case Forge::Unspecified:
    // GitLab groups can nest, so "group/sub/repo" must stay whole; an unknown forge gets the same
    // treatment, as nothing says which pieces matter.
    case Forge::GitLab: repository = std::string(path); break;
    case Forge::Bitbucket: repository = bitbucket_repository(split_url->host, path); break;
    case Forge::AzureDevOps: repository = azure_repository(split_url->host, path); break;
    case Forge::GitHub:
    case Forge::Gitea:
    default: {
      auto pieces = split(path, '/');
      // A longer path keeps its first two pieces: "o/r/tree/main" gives "o/r". A single piece is
      // returned alone, because pieces[1] would not exist.
      repository = pieces.size() == 1 ? std::string(pieces[0]) : join({pieces[0], pieces[1]});
      break;
    }
  }
  if (!repository) return std::nullopt;
  return ForgeRemoteRepository{forge, std::move(*repository)};
}

// GitLab's API accepts a project's path in place of its number only as one URL segment, with the
// slashes percent-encoded.
std::string gitlab_project_path(std::string_view path) { return percent_encode_alnum(path); }

}  // namespace ostrel
