// The status engine: lists a repository's status, drops line-ending noise, derives the kinds of
// change of each side, signs each entry from ids and file metadata, and builds FileChange records
// with line statistics.
#pragma once

#include <git2.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "status/types.h"
#include "base/libgit2.h"
#include "ostrel/proto/messages.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

// Context of one computation on an open repository (never fails; missing parts stay empty).
std::unique_ptr<StatusContext> build_status_context(git_repository* repo);

// Status options of every computation here: untracked files (recursing), no ignored files, no
// rename detection.
git_status_options default_status_options();

// Raw entries sorted by path bytes, then status. Entries git hides (skip-worktree paths of sparse
// checkouts) are left out. When libgit2 cannot read the index (split or sparse index) the list
// comes from git itself and ctx.git_fallback is set. Fails with the listing's libgit2 error.
Result<std::vector<CandidateEntry>> collect_candidates(ServiceContext& ctx, StatusContext& scan, MetaCache& meta,
                                                       const git_status_options& opts);

// Sorted by path bytes, then status, as every listing is.
void sort_candidates(std::vector<CandidateEntry>& entries);

// Raw entries of `paths` alone (each a file or a folder with everything below it), listed by git
// as collect_candidates lists the whole tree. Fails for no paths or a bare repository.
Result<std::vector<CandidateEntry>> collect_candidates_of_paths(ServiceContext& ctx, StatusContext& scan,
                                                                MetaCache& meta, const std::vector<std::string>& paths);

// The bits left once line-ending-only differences are removed; 0 means the entry is noise.
uint32_t filter_eol_noise(ServiceContext& ctx, StatusContext& scan, MetaCache& meta, const std::string& path,
                          uint32_t bits);

// Kinds of the two sides of an entry's (filtered) bits.
std::optional<ChangeKind> index_kind_of(uint32_t bits);
std::optional<ChangeKind> worktree_kind_of(uint32_t bits);

// Meta-cache readers.
std::optional<git_oid> head_oid_for(StatusContext& scan, MetaCache& meta, const std::string& path);
std::optional<git_oid> index_oid_for(StatusContext& scan, MetaCache& meta, const std::string& path);
// The stage-0 entry's mode (0 for none).
uint32_t index_mode_for(StatusContext& scan, MetaCache& meta, const std::string& path);
std::optional<std::string> read_head_bytes(StatusContext& scan, MetaCache& meta, const std::string& path);
std::optional<std::string> read_index_bytes(StatusContext& scan, MetaCache& meta, const std::string& path);
// The working-tree entry as git stores it (a link's own text, a regular file's bytes), read beneath
// the tree: nothing for a path beyond a symbolic link, a folder or a FIFO.
std::optional<std::string> read_worktree_bytes(StatusContext& scan, MetaCache& meta, const std::string& path);

// Working-tree reads here have no cap of their own.
inline constexpr std::size_t kWorktreeReadLimit = std::numeric_limits<std::size_t>::max() - 1;

// `bytes` of the working-tree file `path` as a commit would store them: through the repository's
// clean filters (`blob`, the index's version when known, lets line-ending conversion leave a file
// alone whose stored text holds a CR). Nothing when the filters fail.
std::optional<std::string> filter_to_odb(git_repository* repo, git_blob* blob, const std::string& path,
                                         const std::string& bytes);
std::optional<WorktreeMeta> worktree_probe_metadata(MetaCache& meta, const std::string& root, const std::string& path);
std::string worktree_probe_signature(MetaCache& meta, const std::string& root, const std::string& path);

// SHA-256 signature of one entry from its kinds, conflict state, staged id and file metadata.
std::string build_entry_probe_signature(StatusContext& scan, MetaCache& meta, const std::string& root,
                                        const std::string& path, uint32_t bits, std::optional<ChangeKind> index_kind,
                                        std::optional<ChangeKind> worktree_kind);

// The cheap status pass: entries, their signatures and one fingerprint over them. `root` is the
// folder for file metadata (the working directory). `listed`, when given, gets the raw entries.
Result<ProbeSeed> collect_probe_seed(ServiceContext& ctx, git_repository* repo, const std::string& root,
                                     std::vector<CandidateEntry>* listed = nullptr);

// The same pass over entries listed already; `seed` brings its context and meta cache.
Result<ProbeSeed> probe_seed_from_candidates(ServiceContext& ctx, ProbeSeed seed,
                                             std::vector<CandidateEntry> candidates, const std::string& root);

// FileChange records of effective entries, in their order, staged before unstaged per path.
std::vector<gitclient::v1::FileChange> collect_changes_from_effective_entries(
    ServiceContext& ctx, StatusContext& scan, const std::vector<EffectiveEntry>& entries, MetaCache& meta);

// The full list of records of a repository.
Result<std::vector<gitclient::v1::FileChange>> collect_status_changes(ServiceContext& ctx, git_repository* repo);

// HEAD label and change count (one per changed side), without statistics.
Result<std::pair<std::string, uint32_t>> collect_status_summary(ServiceContext& ctx, git_repository* repo);

// Whether any entry survives the line-ending filter.
Result<bool> has_meaningful_status_entries(ServiceContext& ctx, git_repository* repo, const git_status_options& opts);

// Working directory of an open repository without the trailing "/" (the git directory when bare).
std::string repo_root_text(git_repository* repo);

}  // namespace ostrel::git_core::status
