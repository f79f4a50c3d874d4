// Identity and signing settings: reading them with their origins into a GetConfigResponse and
// writing them to one configuration level. Booleans are read with libgit2's parser, so they
// follow git's rules (last value wins, comments ignored, yes/on/1 and friends).
#pragma once

#include <git2.h>

#include <optional>
#include <string>
#include <string_view>

#include "ostrel/proto/messages.h"

namespace ostrel::git_core::config {

inline constexpr std::string_view kSigningFormatError = "signing_format must be openpgp, ssh or x509";

// The six keys SetConfig writes, in their deletion order.
inline constexpr std::string_view kIdentityKeys[] = {"user.name",   "user.email", "commit.gpgsign",
                                                     "tag.gpgSign", "gpg.format", "user.signingkey"};

struct SigningFormat {
  bool valid = true;                  // false: refused with kSigningFormatError
  std::optional<std::string> format;  // none: remove gpg.format
};
SigningFormat normalize_signing_format(std::string_view text);

// The comment character for `core.commentChar` (absent, empty or "auto" give "#").
std::string template_comment_char(std::optional<std::string_view> setting);
// The template text without its comment lines, trimmed.
std::string strip_template_comments(std::string_view text, std::string_view comment_char);

// The effective boolean of `key`; false when absent or not a boolean.
bool config_bool(git_config* cfg, const char* key);

// 1 unset, 2 set outside the repository (or no repository involved), 3 set in the repository.
gitclient::v1::ConfigValueOrigin config_value_origin(git_config* cfg, const char* key, bool has_repo);

// Deletes the entry; an absent entry is no error. Returns the libgit2 result.
int remove_config_key_if_present(git_config* cfg, const char* key);

// Reads the response fields from `cfg`; `has_repo` decides the origin numbers.
gitclient::v1::GetConfigResponse build_config_response(git_config* cfg, bool has_repo);

// Writes commit.gpgsign, tag.gpgSign, gpg.format and user.signingkey. On a libgit2 failure
// returns its result (< 0); on a refused format returns 1 with the two booleans written.
int update_signing_config(git_config* cfg, bool commit_signing, bool tag_signing, std::string_view format,
                          std::string_view key);

}  // namespace ostrel::git_core::config
