// The warm status path: a record of the stat data of everything a status result depends on
// (every file and folder of the working tree, the index, refs, config and ignore/attribute
// files), taken on the service's background executor right after a full computation has
// answered, so the two never compete for the same cores. When a later lstat of all of them (over several
// threads) finds nothing changed, the earlier result still holds and is reused as is; any
// difference, or anything that cannot be proven unchanged, means a full computation.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <stop_token>
#include <vector>

#include "status/types.h"
#include "base/libgit2.h"
#include "context/context.h"

namespace ostrel::git_core::status {}

namespace ostrel::git_core::status {

struct StatKey {
  bool exists = false;
  uint64_t dev = 0, ino = 0, size = 0;
  uint32_t mode = 0;
  int64_t mtime_sec = 0, mtime_nsec = 0, ctime_sec = 0, ctime_nsec = 0;
  bool operator==(const StatKey&) const = default;
};

// Values read through libgit2 that the stat data alone does not pin down (config includes,
// symbolic HEAD).
struct RepoState {
  std::string head;    // HEAD's symbolic target and id
  std::string config;  // every config entry, in order
  bool operator==(const RepoState&) const = default;
};

// One folder of the working tree and its entries other than folders, checked through the open
// folder so the kernel resolves one name per entry.
struct WitnessFolder {
  std::string path;  // absolute
  StatKey self;
  std::vector<std::pair<std::string, StatKey>> entries;  // names inside `path`
};

struct TreeWitness {
  std::string root;                                    // working directory, no trailing "/"
  std::vector<WitnessFolder> folders;                  // every folder of the tree
  std::vector<std::pair<std::string, StatKey>> paths;  // files outside it (absolute paths)
  RepoState state;
};

// What a computation notes before it starts, so that a record taken after it can prove that
// nothing changed in between.
struct WitnessStart {
  std::string root;  // working directory, no trailing "/"
  int64_t start_ns = 0;
  RepoState before;
};

// Notes the start of a computation, at `clock`'s calendar time; nothing for a bare repository.
std::optional<WitnessStart> begin_witness(git_repository* repo, const TimeSource& clock);

// Walks the tree and the repository's files (over several threads) once the computation has
// answered. Nothing when something changed since `start` or too recently to be told apart from it
// by timestamps, when the index cannot be read, or when `stop` fires. The files of `exempt`
// (absolute) are recorded but not judged by their timestamps: the caller pins them otherwise.
std::shared_ptr<const TreeWitness> record_witness(const WitnessStart& start, std::stop_token stop,
                                                  const std::vector<std::string>& exempt = {});

RepoState read_repo_state(git_repository* repo);

// lstat data of one path (a missing path keeps its errno, so a permission change still differs).
StatKey stat_key(const std::string& path);

// Files outside the working tree that a status reads: index, HEAD and the branch it names, refs,
// config, ignore and attribute files.
std::vector<std::string> repository_files(git_repository* repo);

// Whether every path of the witness still has the recorded stat data and the repository state
// is unchanged.
bool witness_holds(const TreeWitness& w, git_repository* repo);

// A probe seed kept with its witness.
struct WarmSeed {
  std::shared_ptr<const TreeWitness> witness;
  std::string root;  // the folder the signatures' file metadata came from
  std::string head_label, fingerprint;
  uint32_t change_count = 0;
  bool dirty = false;
  std::vector<EffectiveEntry> entries;
  int64_t start_ns = 0;  // when the computation it keeps began
};

// The probe seed of `repo`, reusing the last one of `repo_id` when its witness holds, else
// computed in full, with a new witness queued on the background executor. The recording holds the
// repository's status lock, so a call that comes while it runs waits for it instead of computing
// again.
Result<ProbeSeed> collect_probe_seed_warm(ServiceContext& ctx, const std::string& repo_id, git_repository* repo,
                                          const std::string& root);

}  // namespace ostrel::git_core::status
