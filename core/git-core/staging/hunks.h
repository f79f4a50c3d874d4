// Staging, unstaging and discarding one hunk or one change of a file: a fresh diff of that one
// path (made here when that is git's diff too, staging/direct_diff.h), the selected part cut out
// (staging/patch.h), applied with git apply, or staged in this process (staging/index_apply.h).
#pragma once

#include <git2.h>

#include "ostrel/common/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "context/context.h"
#include "staging/patch.h"

namespace ostrel::git_core::staging {

enum class HunkOp { stage_hunk, unstage_hunk, discard_hunk, stage_change, unstage_change, discard_change };

struct HunkRequest {
  HunkOp op = HunkOp::stage_hunk;
  std::string path;  // as the client sent it
  std::uint32_t hunk_index = 0;
  std::uint32_t change_index = 0;
  HunkGuard guard;  // the start lines of the hunk the user saw; none given: by index only
};

// The diff of one path (working tree against index, or index against HEAD with `cached`) in
// the fixed form our parser expects, whatever the user's diff settings say. `base`, when given,
// receives the older side's blob id where this process made the diff of the working tree.
Result<> diff_patch_for_hunk(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string_view path,
                             bool cached, std::string* diff, std::optional<git_oid>* base = nullptr);

// git apply of `patch` to the index, or to the working tree.
Result<> apply_cached_hunk_patch(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string patch,
                                 bool reverse);
Result<> apply_worktree_hunk_patch(const ServiceContext& ctx, const std::filesystem::path& workdir, std::string patch,
                                   bool reverse);

// The whole operation after the repository was resolved: path check, diff, patch, apply.
Result<> run_hunk_operation(const ServiceContext& ctx, const std::filesystem::path& workdir, const HunkRequest& req);

}  // namespace ostrel::git_core::staging
