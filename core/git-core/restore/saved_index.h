// The index a reset restore point keeps: a mixed reset rewrites the index from the target commit,
// so staged changes (a new file, a staged edit) exist nowhere else afterwards. The copy sits next
// to the record ("rebase/<repo_id>.index") and an undo installs it under git's index lock.
#pragma once

#include <git2.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::restore {

// "<run_dir>/rebase/<repo_id>.index"; none when the id is not one file-name component.
std::optional<std::filesystem::path> saved_index_path(const ServiceContext& ctx, std::string_view repo_id);

// Copies the repository's index beside the record as a pending copy ("<repo_id>.pending.index"):
// the copy of the previous restore point stays until the new one replaces it. INTERNAL when the
// index cannot be read or the copy not written (no pending copy is left then).
Result<> save_index_copy(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id);
// Makes the pending copy the saved one, once its restore point's record is saved.
Result<> keep_pending_index_copy(const ServiceContext& ctx, std::string_view repo_id);
void drop_pending_index_copy(const ServiceContext& ctx, std::string_view repo_id);
void clear_index_copy(const ServiceContext& ctx, std::string_view repo_id);

// The saved copy, when it exists, can be read and every object it names is still in the
// repository; otherwise nothing (restoring it would lose or corrupt staged content).
std::optional<std::string> usable_index_copy(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id);

// The repository's index file as it is now; none when there is none.
Result<std::optional<std::string>> read_index_file(git_repository* repo);

// Git's index lock, taken with the bytes to install already written into it: dropping it changes
// nothing; commit() renames it over the index.
class IndexInstall {
 public:
  // FAILED_PRECONDITION when another git process holds the lock.
  static Result<IndexInstall> prepare(git_repository* repo, const std::string& bytes);
  IndexInstall(IndexInstall&& other) noexcept : lock_(std::move(other.lock_)), index_(std::move(other.index_)) {
    other.lock_.clear();
  }
  IndexInstall& operator=(IndexInstall&&) = delete;
  ~IndexInstall();
  Result<> commit();

 private:
  IndexInstall(std::filesystem::path lock, std::filesystem::path index)
      : lock_(std::move(lock)), index_(std::move(index)) {}
  std::filesystem::path lock_;  // empty once committed or moved from
  std::filesystem::path index_;
};

}  // namespace ostrel::git_core::restore
