// The warm status path: a record of the stat data of everything a status result depends on
// (every file and folder of the working tree, the index, refs, config and ignore/attribute
// files), taken alongside a full computation. When a later lstat of all of them (over several
// threads) finds nothing changed, the earlier result still holds and is reused as is; any
// difference, or anything that cannot be proven unchanged, means a full computation.
#pragma once

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "status/types.h"
#include "base/libgit2.h"
#include "base/context.h"

namespace ostrel::git_core::status {
}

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

struct TreeWitness {
  std::string root;                                    // working directory, no trailing "/"
  std::vector<std::pair<std::string, StatKey>> paths;  // absolute paths
  RepoState state;
};

// Records a witness on a background thread while the caller computes the result it vouches for.
class WitnessRecorder {
 public:
  // Starts recording; `repo` must be open and non-bare (no recording otherwise).
  WitnessRecorder(git_repository* repo, const std::string& root);
  ~WitnessRecorder();
  WitnessRecorder(const WitnessRecorder&) = delete;
  WitnessRecorder& operator=(const WitnessRecorder&) = delete;
  // The witness, or nothing when something changed during the computation or too recently to be
  // told apart from it by timestamps.
  // `extra` are further files (with their stat data taken after the computation) to watch.
  std::shared_ptr<const TreeWitness> finish(git_repository* repo,
                                            std::vector<std::pair<std::string, StatKey>> extra = {});

 private:
  std::optional<RepoState> before_;
  std::unique_ptr<TreeWitness> witness_;
  bool walked_ok_ = false;
  int64_t start_ns_ = 0;
  std::thread worker_;
};

RepoState read_repo_state(git_repository* repo);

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
};

// The probe seed of `repo`, reusing the last one of `repo_id` when its witness holds, else
// computed in full (and a new witness recorded).
Result<ProbeSeed> collect_probe_seed_warm(ServiceContext& g, const std::string& repo_id, git_repository* repo,
                                            const std::string& root);

}  // namespace ostrel::git_core::status
