/*
 * Reads stash data through libgit2 and copies it into values the caller owns, so no result depends
 * on an open repository.
 */
#include "stash/list.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>

#include "base/libgit2.h"
#include "base/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::stash {

// Appends to `out` without clearing it. The callback captures nothing because libgit2 takes a
// plain function pointer; the vector travels as the payload.
int collect_stashes(git_repository* repo, std::vector<StashRecord>& out) {
  auto cb = [](size_t, const char* message, const git_oid* id, void* payload) -> int {
    static_cast<std::vector<StashRecord>*>(payload)->push_back({oid_hex(id), message ? message : ""});
    return 0;
  };
  return git_stash_foreach(repo, cb, &out);
}

int current_stash_oid(const std::filesystem::path& repo_path, std::optional<std::string>& out) {
  out.reset();
  Libgit2Error err;
  auto repo = open_repository(repo_path, &err);
  if (!repo) return err.code < 0 ? err.code : GIT_ERROR;
  git_reference* ref = nullptr;
  if (git_reference_lookup(&ref, repo->get(), "refs/stash") == 0) {
    ReferencePtr owned(ref);
    if (const git_oid* id = git_reference_target(ref)) out = oid_hex(id);
  }
  // Having no stash is a success, so the error left by the failed lookup is cleared.
  git_error_clear();
  return 0;
}

}  // namespace ostrel::git_core::stash
