// A rewrite under way. Before a merge, rebase, cherry-pick, revert, checkout, hard reset or stash
// pop writes its first file, the service keeps what the repository held (HEAD, a copy of the
// index file, the bytes of changed files the operation is allowed to overwrite) and a record that
// the operation has begun, "rebase/<repo_id>.begun.json". The operation's end removes them; a
// record that a killed service left tells the next start that the operation never finished, and
// its undo puts HEAD, the index and the work tree back as they were.
#pragma once

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"
#include "context/context.h"

namespace ostrel::git_core::restore {

// A work-tree file kept as it was: its bytes as a blob, or no blob when it did not exist.
struct KeptFile {
  std::string path;
  std::string blob;
  uint32_t mode = 0;
};

struct BegunRewrite {
  std::string operation;  // "merge", "rebase", "cherry_pick", "revert", "checkout", "reset", "stash_pop"
  std::string head_ref;   // the branch HEAD was on; empty when HEAD was detached
  std::string before_commit;
  std::vector<std::string> targets;  // the commits the operation moves towards
  // When it began, on the clock the file system stamps change times with: a file changed since
  // has a change time at or after it.
  int64_t began_seconds = 0;
  int64_t began_nanoseconds = 0;
  bool has_index = false;
  std::vector<KeptFile> kept;
};

// The record and its copies while the operation runs; they go when this ends.
class RewriteUnderWay {
 public:
  // Keeps the state and writes the record; `keep_paths` are the work-tree files the operation may
  // overwrite although they hold changes (a hard reset, a forced checkout). INTERNAL when the
  // record or a copy cannot be written: the operation must not start then.
  static Result<RewriteUnderWay> begin(const ServiceContext& ctx, git_repository* repo, std::string_view repo_id,
                                       std::string operation, std::vector<std::string> targets,
                                       const std::vector<std::string>& keep_paths = {});
  RewriteUnderWay(RewriteUnderWay&& other) noexcept : ctx_(other.ctx_), repo_id_(std::move(other.repo_id_)) {
    other.ctx_ = nullptr;
  }
  RewriteUnderWay& operator=(RewriteUnderWay&&) = delete;
  ~RewriteUnderWay();

 private:
  RewriteUnderWay(const ServiceContext* ctx, std::string repo_id) : ctx_(ctx), repo_id_(std::move(repo_id)) {}
  const ServiceContext* ctx_;
  std::string repo_id_;
};

std::optional<BegunRewrite> load_begun_rewrite(const ServiceContext& ctx, std::string_view repo_id);
void drop_begun_rewrite(const ServiceContext& ctx, std::string_view repo_id);

// Whether the operation of `record` stopped before its end: git's index lock or its operation
// state is left, the stash entry a pop takes is still there, or HEAD has not moved towards a
// target that would move it.
bool begun_rewrite_unfinished(git_repository* repo, const BegunRewrite& record);

// The commit `revision` leads to; empty when it leads to none.
std::string commit_id_of(git_repository* repo, const std::string& revision);

// "merge", "cherry-pick", "stash pop", ...: the operation as messages name it.
std::string rewrite_label(std::string_view operation);

// Puts the repository back as the record found it: git's operation state and stale index lock
// go, files the operation wrote get their former bytes (the ones it created are removed), HEAD
// and its branch return to where they were, and the kept index is installed byte for byte. Files
// changed before the operation began and not written by it are left alone. Answers how many files
// were put back. FAILED_PRECONDITION when there is no record.
Result<std::size_t> undo_interrupted_rewrite(ServiceContext& ctx, const std::filesystem::path& path,
                                             std::string_view repo_id);

}  // namespace ostrel::git_core::restore
