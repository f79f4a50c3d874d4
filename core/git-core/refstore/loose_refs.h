// The loose reference files of a repository, read once per state of their folders and shared by
// every reader of the service (fingerprint, listings, labels, branch pages): a folder is read
// again only when its stat data moved, and what its references' objects are is read once per
// read of the folder.
#pragma once

#include <git2.h>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ostrel/common/time_source.h"

namespace ostrel::git_core::refstore {

// What a direct reference's object is, as the object database says.
struct ObjectPeel {
  git_object_t type = GIT_OBJECT_INVALID;  // invalid: the object is missing
  std::optional<git_oid> tagged;           // a tag object's target, one step
  std::optional<git_oid> commit;           // the commit it peels to, when it peels to one
};

struct RefRecord {
  std::string name;
  std::optional<git_oid> target;  // a direct reference's object
  std::optional<git_oid> peeled;  // what a packed annotated tag peels to, when the file says
  std::string symbolic;           // a symbolic reference's target name
  // A packed entry whose file promises its "^" line whenever it peels: without `peeled`, the
  // target is no tag object.
  bool peel_known = false;
  // Of a loose direct reference listed with its objects: what its object is.
  std::optional<ObjectPeel> object;
};

// A loose reference file's content ("ref: <name>" or an object id, each on its first line) as the
// record of `name`; none when it holds no reference.
std::optional<RefRecord> parse_loose_ref(std::string_view text, std::string name);

// The reference files directly in one folder (not its subfolders'), by name, with the folder's
// subfolders. Never changed once read, but for the objects, which are read on first ask.
class LooseFolder {
 public:
  std::string path;  // relative to the common folder, "refs/heads"
  std::vector<RefRecord> refs;
  std::vector<std::string> subfolders;  // relative paths, by name
  // Changes only when a read of the folder found other references than the read before it.
  uint64_t generation = 0;

  // What each of `refs` names (index for index), read once through `repo`'s object database.
  const std::vector<ObjectPeel>& objects(git_repository* repo) const;

 private:
  mutable std::mutex mu_;
  mutable bool read_ = false;
  mutable std::vector<ObjectPeel> objects_;
};

// The loose references below one prefix at one moment, by name.
struct LooseRefs {
  struct Ref {
    const LooseFolder* folder;
    uint32_t index;  // into folder->refs
    const RefRecord& record() const { return folder->refs[index]; }
  };
  std::vector<std::shared_ptr<const LooseFolder>> folders;
  std::vector<Ref> refs;
  // Each folder with its generation: equal for two reads that found the same references.
  std::vector<std::pair<std::string, uint64_t>> generations;

  // The object of a direct reference (`refs[i]`); a missing object is asked for again.
  ObjectPeel object(std::size_t i, git_repository* repo) const;
};

// The loose files of the repositories a service reads, keyed by their common folder. A folder's
// stat data vouches for its files once it is older than one timestamp tick when read (two seconds
// where its times have no fraction of a second, a tenth of a second where they have): git writes a
// reference as a lock file renamed into its folder and deletes one by unlinking it, each of which
// changes the folder's times, but two changes within one tick can leave them as they were. A
// folder changed more recently is read again at every ask. A file rewritten in place (by a script, not by
// git) leaves its folder as it was: the files of a folder of at most `kFilesStatted` references
// are checked one by one too, which a branch folder written by hand usually is. At most
// `kMaxRepositories` are kept.
class LooseRefsCache {
 public:
  static constexpr std::size_t kMaxRepositories = 16;
  static constexpr std::size_t kFilesStatted = 1024;

  explicit LooseRefsCache(const TimeSource& clock) : clock_(&clock) {}

  // The loose references whose names begin with `prefix` (a folder's, ending in "/"); files that
  // hold no reference (lock files, broken contents, names git refuses) are left out. Nullptr with
  // the errno of a folder that could not be read. `newest_change_ns`, when given, receives the
  // newest modification time of those folders (0 when there is none).
  std::shared_ptr<const LooseRefs> read(const std::filesystem::path& common_dir, std::string_view prefix, int* error,
                                        int64_t* newest_change_ns = nullptr);
  // How many folders were read (for tests and benchmarks).
  uint64_t folder_reads() const;

 private:
  struct Kept {
    std::string summary;  // the folder's stat data when it was read
    bool settled = false;
    int64_t modified_ns = 0;
    std::shared_ptr<const LooseFolder> folder;
    // The stat data of each of the folder's references when it was read, in a small folder.
    std::vector<std::string> files;
  };
  struct Repository {
    std::mutex mu;  // held through a read, so asks arriving together share it
    std::unordered_map<std::string, Kept> folders;
    std::unordered_map<std::string, std::shared_ptr<const LooseRefs>> listings;  // by prefix
    uint64_t used = 0;
  };
  int walk(Repository& repo, int common_fd, const std::string& path, int64_t now_ns,
           std::vector<std::shared_ptr<const LooseFolder>>& out, int64_t& newest_ns);
  const TimeSource* clock_;
  mutable std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<Repository>> repositories_;
  uint64_t use_count_ = 0;
  std::atomic<uint64_t> generations_{0};
  std::atomic<uint64_t> folder_reads_{0};
};

}  // namespace ostrel::git_core::refstore
