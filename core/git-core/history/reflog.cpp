/*
 * Reads one reference's reflog through libgit2 into protobuf entries. The name is trimmed and
 * validated first, then expanded from its short form to a reference that has a log, and only then
 * is the log read. Each entry's committer and message are made valid UTF-8 on the way out.
 */
#include "history/reflog.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/text.h"
#include "ostrel/git/ref_names.h"

namespace ostrel::git_core::history {

namespace {

// Tests pointers, not content, for the name: "Unknown" comes back only when both name and email
// are null. An empty email is left out of the "name <email>" form.
std::string reflog_author(const git_signature* sig) {
  const char* name = sig ? sig->name : nullptr;
  const char* email = sig ? sig->email : nullptr;
  bool has_name = name != nullptr;
  bool has_email = email != nullptr && *email != '\0';
  if (has_name && has_email) return std::string(name) + " <" + email + ">";
  if (has_name) return name;
  if (email) return email;
  return "Unknown";
}

// The reflog git shows for a name it was given: the first of "<name>", "refs/<name>",
// "refs/tags/<name>", "refs/heads/<name>", "refs/remotes/<name>" and "refs/remotes/<name>/HEAD"
// that exists and has a reflog, its own or that of the reference it points to. Nothing when none has.
std::optional<std::string> reflog_name(git_repository* repo, const std::string& name) {
  for (std::string_view rule : {"", "refs/", "refs/tags/", "refs/heads/", "refs/remotes/"}) {
    for (std::string_view tail : {"", "/HEAD"}) {
      // "/HEAD" is tried under refs/remotes/ alone, which makes six candidates: "origin" ends with
      // refs/remotes/origin/HEAD.
      if (!tail.empty() && rule != "refs/remotes/") continue;
      const std::string candidate = std::string(rule) + name + std::string(tail);
      int valid = 0;
      if (git_reference_name_is_valid(&valid, candidate.c_str()) != 0 || !valid) continue;
      git_reference* raw = nullptr;
      if (git_reference_lookup(&raw, repo, candidate.c_str()) != 0) continue;
      ReferencePtr ref(raw);
      if (git_reference_has_log(repo, candidate.c_str()) == 1) return candidate;
      git_reference* resolved = nullptr;
      if (git_reference_resolve(&resolved, raw) == 0) {
        ReferencePtr owned(resolved);
        // Copied into a string because the name belongs to `resolved`, which `owned` frees at the
        // end of this block.
        const std::string target = git_reference_name(resolved);
        if (target != candidate && git_reference_has_log(repo, target.c_str()) == 1) return target;
      }
    }
  }
  // Failed lookups above leave a libgit2 error behind; finding no log is not a failure, so it must
  // not linger.
  git_error_clear();
  return std::nullopt;
}

}  // namespace

int collect_reflog(git_repository* repo, const std::string& ref_name, uint32_t limit,
                   std::vector<gitclient::v1::ReflogEntry>& out) {
  std::string name(trim_unicode_white_space(ref_name));
  if (name.empty()) name = "HEAD";
  // The name becomes a path under the git folder: one git would not accept ("../x") must never
  // reach the file system.
  if (name.find('\0') != std::string::npos) {
    git_error_set_str(GIT_ERROR_REFERENCE, "the given reference name is not valid: it holds a NUL byte");
    return GIT_EINVALIDSPEC;
  }
  if (!git::is_valid_refname(name, true)) {
    git_error_set_str(GIT_ERROR_REFERENCE,
                      ("the given reference name '" + bounded_quote(name) + "' is not valid").c_str());
    return GIT_EINVALIDSPEC;
  }
  // With no match the name stays as given and the read below decides the result.
  if (auto found = reflog_name(repo, name)) name = std::move(*found);
  git_reflog* raw = nullptr;
  int rc = git_reflog_read(&raw, repo, name.c_str());
  // A missing reflog counts as an empty one: success, with nothing appended. Other errors return
  // with libgit2's error still set.
  if (rc == GIT_ENOTFOUND || rc == GIT_EINVALIDSPEC) {
    git_error_clear();
    return 0;
  }
  if (rc < 0) return rc;
  ReflogPtr log(raw);
  size_t count = git_reflog_entrycount(raw);
  // With 200 entries, limit 50 reads 50, while limit 0 or 500 reads all 200.
  if (limit != 0 && limit < count) count = limit;
  for (size_t i = 0; i < count; ++i) {
    const git_reflog_entry* e = git_reflog_entry_byindex(raw, i);
    if (!e) break;
    gitclient::v1::ReflogEntry r;
    r.set_index(static_cast<uint32_t>(i));
    // The expanded name, so "main" may be reported as "refs/heads/main".
    r.set_ref_name(name);
    r.set_old_commit(oid_hex(git_reflog_entry_id_old(e)));
    r.set_new_commit(oid_hex(git_reflog_entry_id_new(e)));
    const char* msg = git_reflog_entry_message(e);
    r.set_message(msg ? lossy_utf8(trim_unicode_white_space(msg)) : std::string());
    const git_signature* sig = git_reflog_entry_committer(e);
    r.set_author(lossy_utf8(reflog_author(sig)));
    r.set_timestamp(sig ? static_cast<int64_t>(sig->when.time) : 0);
    // Appends only: entries already in `out` stay.
    out.push_back(std::move(r));
  }
  return 0;
}

}  // namespace ostrel::git_core::history
