#pragma once

// Forge hosts, provider ids and remote URLs, written and compared the same way by every program.
// All functions are pure text operations; none touches the network or the file system.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/common/text.h"  // trim_unicode_white_space, which these rules use

namespace ostrel {

// Same numbers as gitclient.v1.Forge, so values convert with a cast.
enum class Forge : std::int32_t {
  Unspecified = 0,
  GitHub = 1,
  GitLab = 2,
  Bitbucket = 3,
  AzureDevOps = 4,
  Gitea = 5,
};

// Bare host of a host name, URL or scp-like address: no scheme, user, port or path, ASCII
// lower-case. Empty when there is no host.
std::string normalize_forge_host(std::string_view host_or_url);

// The bare host as above, followed by ":<port>" when the text names a port other than its
// scheme's default (443 without a scheme): what a credential or pin is for, since another port of
// the same host may be another server.
std::string normalize_host_and_port(std::string_view host_or_url);

Forge infer_forge_from_host(std::string_view host_or_url);

// Trimmed and ASCII lower-case.
std::string normalize_provider_id(std::string_view provider_id);

struct RemoteHostAndPath {
  std::string host;  // as written, with its case and, in URL form, its port
  std::string path;  // everything after the host
};

std::optional<RemoteHostAndPath> split_remote_host_and_path(std::string_view remote_url);

struct ForgeRemoteRepository {
  Forge forge = Forge::Unspecified;
  std::string repository;  // the forge's own name for it, e.g. "owner/name"
};

// `fallback` is used when the host names no known forge; it may hold any number.
std::optional<ForgeRemoteRepository> parse_forge_remote_repository(std::string_view remote_url, Forge fallback);

// A GitLab project path ("group/sub/project") as one segment of an API address: every byte but
// ASCII letters and digits becomes %XX, "/" included, so every program names a project alike.
std::string gitlab_project_path(std::string_view path);

}  // namespace ostrel
