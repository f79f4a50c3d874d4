// What a commit contains: message, names, time and the changed files with line counts, against
// its first parent or a chosen base; and the changed file names between two revisions.
#pragma once

#include <git2.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "base/libgit2.h"
#include "ostrel/proto/messages.h"

namespace ostrel::git_core::history {

struct CommitDetails {
  std::string message;                           // lossy UTF-8
  std::string author;                            // name only, lossy UTF-8
  std::string committer;                         // name only, lossy UTF-8
  std::vector<gitclient::v1::FileChange> files;  // those of the window asked for
  std::int64_t timestamp = 0;
  std::size_t files_total = 0;  // every changed file, in or out of the window
};

// Which of the changed files to give: from `offset` on, at most `limit` (0: no count limit), and
// no more than `max_bytes` of them in their encoded form, though always one when any is left. A
// huge commit's files are then given a window at a time, and only the window's lines are counted.
struct FileWindow {
  std::size_t offset = 0;
  std::size_t limit = 0;
  std::size_t max_bytes = SIZE_MAX;
};

// The diff of a huge commit, kept between the windows of its files: each window would otherwise
// diff the whole commit again. The diff holds the repository handle it was made with.
struct KeptCommitDiff {
  std::string key;  // the repository, both trees and the attribute source
  RepoPtr repo;
  std::vector<DiffPtr> diffs;
};

// One kept diff, the last huge commit's; a window takes it while it reads it.
class KeptCommitDiffs {
 public:
  std::optional<KeptCommitDiff> take(const std::string& key);
  void keep(KeptCommitDiff diff);
  void drop();

 private:
  std::mutex mu_;
  std::optional<KeptCommitDiff> kept_;
};

// Details of revision `sha` in the repository at `path`. `base`, when not blank, replaces the
// first parent as the comparison side. On failure returns none with the libgit2 error (or a
// plain message error) in *error.
std::optional<CommitDetails> collect_commit_details(ServiceContext& ctx, const std::filesystem::path& path,
                                                    const std::string& sha, const std::optional<std::string>& base,
                                                    Libgit2Error* error, const FileWindow& window = {});

// One FileChange per delta of `diff`, with line counts; 0 or the libgit2 error code of the walk
// (then nothing is appended).
int append_diff_files(git_diff* diff, std::vector<gitclient::v1::FileChange>* files);

// The changed files as git lists them, in the form of append_diff_files whatever the clone: no
// rename detection, line counts (when `with_counts`; git fetches the blobs a partial clone lacks
// for them), a type change as the old side's deletion and the new side's addition. Without counts
// git reads only trees.
Result<std::vector<gitclient::v1::FileChange>> collect_commit_detail_files_from_git_cli(
    const ServiceContext& ctx, const std::filesystem::path& path, const std::string& sha,
    const std::optional<std::string>& base, bool with_counts = true);

// Records of git's NUL-separated name-status output, in order.
std::vector<gitclient::v1::FileChange> parse_name_status_z(std::string_view out);

// Records of git's NUL-separated "--raw --numstat" output without rename detection, as above.
std::vector<gitclient::v1::FileChange> parse_raw_numstat_z(std::string_view out);

// True for a partial clone: a partial-clone filter, or a promisor remote. Never fails.
bool repo_prefers_cli_name_status(git_repository* repo);

// The file names changed between two revisions; "Failed to run git diff --name-only" or
// "git diff failed: <git's standard error>".
Result<std::vector<std::string>> git_diff_filenames(const ServiceContext& ctx, const std::filesystem::path& path,
                                                    const std::string& first, const std::string& second);

}  // namespace ostrel::git_core::history
