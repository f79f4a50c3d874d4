/*
 * Reads identity, signing and commit-template settings from an open libgit2 configuration into a
 * response, and writes the signing settings back. The small readers turn a missing key into an
 * empty, absent or false value and clear the libgit2 error that the failed lookup leaves. Signing
 * formats are normalized before they are stored, while reading returns the stored text as it is.
 * The caller owns the configuration and decides which files it covers.
 */
#include "config/settings.h"

#include "base/text.h"
#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::config {
namespace {

// An unset key and an empty value both give "", so callers that must tell them apart cannot use
// this.
std::string config_text(git_config* cfg, const char* key) {
  git_buf buf = GIT_BUF_INIT;
  std::string out;
  if (git_config_get_string_buf(&buf, cfg, key) == 0) out.assign(buf.ptr, buf.size);
  git_buf_dispose(&buf);
  git_error_clear();
  return out;
}

std::optional<std::string> config_path(git_config* cfg, const char* key) {
  git_buf buf = GIT_BUF_INIT;
  std::optional<std::string> out;
  // Read as a path, not as plain text, so a leading "~/" is expanded to the home folder.
  if (git_config_get_path(&buf, cfg, key) == 0) out = std::string(buf.ptr, buf.size);
  git_buf_dispose(&buf);
  git_error_clear();
  return out;
}

// Takes the length from the first byte: 0xE2 starts a three-byte character. A byte that cannot
// start one counts as 1, and a cut-off character is limited to what is left. `s` must not be
// empty, as s[0] is read unchecked.
std::size_t utf8_char_len(std::string_view s) {
  auto c = static_cast<unsigned char>(s[0]);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  return n > s.size() ? s.size() : n;
}

}  // namespace

SigningFormat normalize_signing_format(std::string_view text) {
  std::string_view t = trim_unicode_white_space(text);
  if (t.empty()) return {};
  std::string lower = ascii_lower(t);
  if (lower == "gpg" || lower == "pgp" || lower == "openpgp") return {true, "openpgp"};
  if (lower == "ssh") return {true, "ssh"};
  if (lower == "x509" || lower == "x.509") return {true, "x509"};
  // Unknown text is marked invalid, so it can be refused instead of stored. The names accepted
  // above are mapped to one spelling each: "PGP" gives "openpgp" and "x.509" gives "x509".
  return {false, std::nullopt};
}

std::string template_comment_char(std::optional<std::string_view> setting) {
  if (!setting) return "#";
  std::string_view t = trim_unicode_white_space(*setting);
  if (t.empty() || ascii_iequals(t, "auto")) return "#";
  // Takes a whole character, not a byte, so a multi-byte comment character stays intact; of a
  // longer setting such as "//" just the first "/" is used. The result has at least one byte,
  // which strip_template_comments relies on.
  return std::string(t.substr(0, utf8_char_len(t)));
}

// `comment_char` must not be empty, because every line starts with the empty string and would be
// dropped. "# hint\n\nTitle\n" loses its first line, and the final trim removes the blank lines
// around "Title". An indented comment line is dropped too.
std::string strip_template_comments(std::string_view text, std::string_view comment_char) {
  std::string kept;
  // An empty `kept` cannot show whether a blank line was already kept, so a flag decides about the
  // separator.
  bool first = true;
  for (std::string_view line : split_lines(text)) {
    if (trim_unicode_white_space_start(line).starts_with(comment_char)) continue;
    if (!first) kept += '\n';
    kept.append(line);
    first = false;
  }
  return std::string(trim_unicode_white_space(kept));
}

bool config_bool(git_config* cfg, const char* key) {
  int value = 0;
  // A missing key and a value that is no boolean both read as false.
  bool result = git_config_get_bool(&value, cfg, key) == 0 && value;
  git_error_clear();
  return result;
}

gitclient::v1::ConfigValueOrigin config_value_origin(git_config* cfg, const char* key, bool has_repo) {
  git_config_entry* entry = nullptr;
  if (git_config_get_entry(&entry, cfg, key) != 0 || entry == nullptr) {
    git_error_clear();
    return gitclient::v1::CONFIG_VALUE_ORIGIN_UNSET;
  }
  // The level is taken out before the entry is freed. System, XDG and user files all end up as
  // GLOBAL, and so does a local level when the caller has no repository.
  bool local = entry->level == GIT_CONFIG_LEVEL_LOCAL || entry->level == GIT_CONFIG_LEVEL_APP;
  git_config_entry_free(entry);
  return has_repo && local ? gitclient::v1::CONFIG_VALUE_ORIGIN_REPOSITORY : gitclient::v1::CONFIG_VALUE_ORIGIN_GLOBAL;
}

int remove_config_key_if_present(git_config* cfg, const char* key) {
  int rc = git_config_delete_entry(cfg, key);
  // A key that is already absent counts as removed, so clearing a setting twice succeeds.
  if (rc == GIT_ENOTFOUND) {
    git_error_clear();
    return 0;
  }
  return rc;
}

gitclient::v1::GetConfigResponse build_config_response(git_config* cfg, bool has_repo) {
  gitclient::v1::GetConfigResponse r;
  r.set_user_name(config_text(cfg, "user.name"));
  r.set_user_email(config_text(cfg, "user.email"));
  r.set_commit_signing_enabled(config_bool(cfg, "commit.gpgsign"));
  r.set_tag_signing_enabled(config_bool(cfg, "tag.gpgSign"));
  r.set_signing_format(config_text(cfg, "gpg.format"));
  r.set_signing_key(config_text(cfg, "user.signingkey"));
  if (auto path = config_path(cfg, "commit.template")) {
    // Kept apart from an empty string, because an unset comment character means "#".
    std::optional<std::string> setting;
    git_buf buf = GIT_BUF_INIT;
    if (git_config_get_string_buf(&buf, cfg, "core.commentChar") == 0) setting = std::string(buf.ptr, buf.size);
    git_buf_dispose(&buf);
    git_error_clear();
    // A template that cannot be read or is not valid UTF-8 leaves the text unset; the path is
    // still reported below.
    if (auto text = read_file(*path); text && is_valid_utf8(*text))
      r.set_commit_template(strip_template_comments(*text, template_comment_char(setting)));
    r.set_commit_template_path(lossy_utf8(*path));
  }
  r.set_user_name_origin(config_value_origin(cfg, "user.name", has_repo));
  r.set_user_email_origin(config_value_origin(cfg, "user.email", has_repo));
  r.set_commit_signing_enabled_origin(config_value_origin(cfg, "commit.gpgsign", has_repo));
  r.set_tag_signing_enabled_origin(config_value_origin(cfg, "tag.gpgSign", has_repo));
  r.set_signing_format_origin(config_value_origin(cfg, "gpg.format", has_repo));
  r.set_signing_key_origin(config_value_origin(cfg, "user.signingkey", has_repo));
  return r;
}

int update_signing_config(git_config* cfg, bool commit_signing, bool tag_signing, std::string_view format,
                          std::string_view key) {
  if (int rc = git_config_set_bool(cfg, "commit.gpgsign", commit_signing); rc < 0) return rc;
  if (int rc = git_config_set_bool(cfg, "tag.gpgSign", tag_signing); rc < 0) return rc;
  SigningFormat f = normalize_signing_format(format);
  // The positive 1 tells an unknown format apart from success (0) and from libgit2's negative
  // codes.
  if (!f.valid) return 1;
  if (f.format) {
    if (int rc = git_config_set_string(cfg, "gpg.format", f.format->c_str()); rc < 0) return rc;
  } else if (int rc = remove_config_key_if_present(cfg, "gpg.format"); rc < 0) {
    return rc;
  }
  std::string k(trim_unicode_white_space(key));
  // Trimmed before the test, so a key of only white space clears the setting, and " ABC " is
  // stored as "ABC".
  if (!k.empty()) return git_config_set_string(cfg, "user.signingkey", k.c_str());
  return remove_config_key_if_present(cfg, "user.signingkey");
}

}  // namespace ostrel::git_core::config
