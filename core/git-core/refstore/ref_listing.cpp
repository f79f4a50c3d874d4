/*
 * Lists and looks up a repository's references by laying loose files over the packed-refs table,
 * and builds stamps that show whether such a listing could have changed. Packed lines and whole
 * loose namespaces come through one PackedRefsCache, while the loose file of a single name is read
 * straight from disk. Full listings share one merge of two name-sorted sequences, so both must
 * keep the same byte order. Stamps hold either stat data gathered on the spot or generation
 * numbers kept by the cache. The functions returning int give 0, or GIT_ERROR with a libgit2 error
 * set.
 */
#include "refstore/ref_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "ostrel/common/shared_slot.h"

namespace ostrel::git_core::refstore {
namespace {

namespace fs = std::filesystem;

// A loose reference file's record, read whole: for the few names looked up one by one.
std::optional<RefRecord> read_loose(const fs::path& file, std::string name) {
  // An unreadable file and one that parses to no reference both give none, so callers go on to the
  // packed table in either case.
  std::string text;
  if (read_whole_file(file, text) != 0) return std::nullopt;
  return parse_loose_ref(text, std::move(name));
}

bool valid_name(const std::string& name) {
  int valid = 0;
  return git_reference_name_is_valid(&valid, name.c_str()) == 0 && valid;
}

bool is_valid_name_utf8(const std::string& name) { return is_valid_utf8(name) && valid_name(name); }

// Adds one (path, summary) pair and raises the stamp's newest time. A missing path is written as
// "-" and leaves the time alone, so its later creation still makes the stamps differ.
void add_stamp_entry(NamespaceStamp& out, std::string path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.entries.emplace_back(std::move(path), "-");
    return;
  }
  if (!out.newest_mtime_seconds || st.st_mtim.tv_sec > *out.newest_mtime_seconds)
    out.newest_mtime_seconds = st.st_mtim.tv_sec;
  // The line before has filled the optional by now, so reading it is valid. The change time counts
  // too, because a rename or a restored modification time can move it alone.
  if (st.st_ctim.tv_sec > *out.newest_mtime_seconds) out.newest_mtime_seconds = st.st_ctim.tv_sec;
  std::string summary = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
                        ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
                        std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
  out.entries.emplace_back(std::move(path), std::move(summary));
}

// The folder and every folder below it, each folder's subfolders in name order. Only the folders'
// entries are looked at, never the reference files.
void stamp_folders(NamespaceStamp& out, const std::string& dir) {
  // The folder's own entry goes in before the early returns below, so a missing folder or one
  // without subfolders is still part of the stamp.
  add_stamp_entry(out, dir);
  // A folder's link count is two plus its subfolders where the file system counts them (one where
  // it does not): two says there is none, and a folder of 50,000 references is not read at all.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || (S_ISDIR(st.st_mode) && st.st_nlink == 2)) return;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> subdirs;
  while (dirent* e = ::readdir(d)) {
    // Some file systems report DT_UNKNOWN for their entries; those pass here and are settled by a
    // stat below. A symbolic link reported as such is not followed.
    if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN) continue;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + '/' + e->d_name;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    }
    subdirs.push_back(std::move(path));
  }
  ::closedir(d);
  // readdir promises no order, and stamps are compared entry by entry in sequence, so unsorted
  // folders could make two equal states look different.
  std::sort(subdirs.begin(), subdirs.end());
  for (const auto& s : subdirs) stamp_folders(out, s);
}

// Unlike stamp_folders, this stats each file, so a file rewritten in place shows up too. Folders
// get no entry of their own: an empty or missing one leaves no trace.
void stamp_files(NamespaceStamp& out, const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> files, subdirs;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + '/' + e->d_name;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    (is_dir ? subdirs : files).push_back(std::move(path));
  }
  ::closedir(d);
  std::sort(files.begin(), files.end());
  std::sort(subdirs.begin(), subdirs.end());
  for (auto& f : files) add_stamp_entry(out, std::move(f));
  for (const auto& s : subdirs) stamp_files(out, s);
}

}  // namespace

// Entries follow the order of `prefixes` after the packed file's, so two stamps compare
// meaningfully only when taken with the same prefixes in the same order.
NamespaceStamp namespace_stamp(git_repository* repo, std::initializer_list<std::string_view> prefixes) {
  // libgit2 ends this path with a slash; without the trimming the joined paths would hold "//".
  std::string common = git_repository_commondir(repo);
  while (!common.empty() && common.back() == '/') common.pop_back();
  NamespaceStamp out;
  add_stamp_entry(out, common + "/packed-refs");
  for (std::string_view prefix : prefixes) {
    std::string dir = common + '/' + std::string(prefix);
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    stamp_folders(out, dir);
  }
  return out;
}

NamespaceStamp worktree_ref_files_stamp(git_repository* repo) {
  std::string own = git_repository_path(repo), common = git_repository_commondir(repo);
  while (!own.empty() && own.back() == '/') own.pop_back();
  while (!common.empty() && common.back() == '/') common.pop_back();
  NamespaceStamp out;
  // The two paths are equal in the main worktree, which therefore gets an empty stamp. Both had
  // their trailing slashes removed first so that the comparison is of the folders alone.
  if (own != common) stamp_files(out, own + "/refs");
  return out;
}

// Both times are cut to whole seconds: with a newest time of 100, a stamp taken at 101.9 gives 101
// - 100 = 1 and is not settled, while one taken at 102.0 is. A stamp with no time at all, where no
// stamped path existed, counts as settled.
bool namespace_stamp_settled(const NamespaceStamp& stamp, std::chrono::system_clock::time_point taken) {
  const int64_t taken_seconds = std::chrono::duration_cast<std::chrono::seconds>(taken.time_since_epoch()).count();
  return !stamp.newest_mtime_seconds || taken_seconds - *stamp.newest_mtime_seconds >= 2;
}

// Returns 0 with `out` empty when the name is invalid or unknown; a negative result means that the
// packed file could not be read. Callers have to check both.
int find_ref(PackedRefsCache& cache, git_repository* repo, const std::string& name, std::optional<RefRecord>& out) {
  out.reset();
  const fs::path common = git_repository_commondir(repo);
  // The check comes before the name is joined to a path: git's naming rules refuse "..", so a name
  // cannot climb out of the common folder.
  if (!valid_name(name)) return 0;
  struct stat st {};
  const fs::path file = common / name;
  // The path may be a folder, as "refs/heads/topic" is when "refs/heads/topic/a" exists. A regular
  // file that holds no reference falls through to the packed line.
  if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    out = read_loose(file, name);
    if (out) return 0;
  }
  int error = 0;
  auto packed = cache.snapshot(common, &error, name);
  if (!packed) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  auto [lo, hi] = packed->with_prefix(name);
  // The full name served as a prefix, so the range may also hold longer names, such as
  // "refs/heads/main2" for "refs/heads/main". The exact name is the shortest of them and sorts
  // first, so checking the first entry is enough.
  if (lo == hi || lo->name != name) return 0;
  RefRecord r;
  r.name = name;
  r.target = lo->oid;
  r.peeled = lo->peeled;
  out = std::move(r);
  return 0;
}

std::optional<git_oid> resolve_ref_target(PackedRefsCache& cache, git_repository* repo, const RefRecord& ref) {
  if (ref.target) return ref.target;
  std::string next = ref.symbolic;
  // The limit also ends cycles: with A pointing to B and B to A, five look-ups pass and the result
  // is none.
  for (int depth = 0; depth < 5 && !next.empty(); ++depth) {
    std::optional<RefRecord> found;
    if (find_ref(cache, repo, next, found) < 0 || !found) break;
    if (found->target) return found->target;
    next = found->symbolic;
  }
  // A failed find_ref leaves a libgit2 error behind; it is cleared because this function reports
  // failure as none.
  git_error_clear();
  return std::nullopt;
}

// Works in three steps: collect the remote names from folders and packed lines, build the
// candidate names for each part, then keep those that exist. `out` receives (part, full name)
// pairs in the order of `parts`.
int remote_refs_named(PackedRefsCache& cache, git_repository* repo, const std::vector<std::string>& parts,
                      std::vector<std::pair<std::string, std::string>>& out) {
  out.clear();
  const fs::path common = git_repository_commondir(repo);
  int error = 0;
  auto text = cache.text(common, &error);
  // Of a sorted file only the lines looked up are read; of another, the whole table.
  std::shared_ptr<const PackedRefs> packed = text && !text->sorted ? cache.snapshot(common, &error) : nullptr;
  if (!text || (!text->sorted && !packed)) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  constexpr std::string_view kRemotes = "refs/remotes/";
  // The first name below refs/remotes/ of every remote-tracking reference: its folders, and the
  // packed names, one look-up per remote rather than a pass over every packed line.
  std::vector<std::string> remotes;
  if (DIR* d = ::opendir((common / "refs/remotes").c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      // Anything but a plain file is taken as a possible remote, since the type may be unknown. A
      // wrong guess merely adds a candidate that the look-ups below do not find.
      if (name != "." && name != ".." && e->d_type != DT_REG) remotes.emplace_back(name);
    }
    ::closedir(d);
  }
  if (text->sorted) {
    // Each turn seeks past a whole remote: "refs/remotes/origin/main" adds "origin" and the next
    // search starts at "refs/remotes/origin0", because '0' directly follows '/' in byte order.
    // Past the last line the name is empty, fails the prefix test and ends the loop.
    for (std::string_view name = text->name_at_or_after(kRemotes); name.starts_with(kRemotes);) {
      std::string_view rest = name.substr(kRemotes.size());
      std::size_t slash = rest.find('/');
      std::string past;
      // A zero byte added to the name makes the smallest string above it, so the search moves on
      // without skipping a neighbour.
      if (slash == std::string_view::npos) {
        // A name directly below refs/remotes/: the next name after it.
        past = std::string(name) + '\0';
      } else {
        remotes.emplace_back(rest.substr(0, slash));
        // Past every name of this remote: "<remote>0" sorts right after "<remote>/...".
        past = std::string(kRemotes) + remotes.back() + '0';
      }
      name = text->name_at_or_after(past);
    }
  }
  // For a sorted file `packed` is null, so both pointers are null and the loop below does not run.
  auto [first, last] = packed ? packed->with_prefix(kRemotes) : std::pair<const PackedRef*, const PackedRef*>{};
  while (first != last) {
    std::string_view rest = std::string_view(first->name).substr(kRemotes.size());
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
      ++first;
      continue;
    }
    std::string remote(rest.substr(0, slash));
    // Past every name of this remote: "<remote>0" sorts right after "<remote>/...".
    std::string past = std::string(kRemotes) + remote + '0';
    remotes.push_back(std::move(remote));
    first = std::lower_bound(first, last, past, [](const PackedRef& r, const std::string& n) { return r.name < n; });
  }
  // A remote can have both a folder and packed lines; without this its references would be paired
  // twice.
  std::sort(remotes.begin(), remotes.end());
  remotes.erase(std::unique(remotes.begin(), remotes.end()), remotes.end());
  // Tests for an exact name in whichever form was loaded: the sorted text by binary search,
  // otherwise the first entry of the table's range.
  auto packed_has = [&](const std::string& name) {
    if (!packed) return text->name_at_or_after(name) == name;
    auto [lo, hi] = packed->with_prefix(name);
    return lo != hi && lo->name == name;
  };
  for (const std::string& part : parts) {
    // A name directly below refs/remotes/ pairs by itself, as the full listing pairs it.
    std::vector<std::string> candidates{std::string(kRemotes) + part};
    for (const std::string& remote : remotes) candidates.push_back(std::string(kRemotes) + remote + '/' + part);
    // For part "main" and remotes "fork" and "origin" the order is refs/remotes/fork/main,
    // refs/remotes/main, refs/remotes/origin/main, so the direct name has to be sorted in among
    // the others.
    std::sort(candidates.begin(), candidates.end());
    for (std::string& name : candidates) {
      if (!is_valid_name_utf8(name)) continue;
      struct stat st {};
      const fs::path file = common / name;
      bool found = false;
      // A loose file counts only if it parses; a broken one leaves the decision to the packed
      // table, as in find_ref.
      if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found = read_loose(file, name).has_value();
      if (found || packed_has(name)) out.emplace_back(part, std::move(name));
    }
  }
  git_error_clear();
  return 0;
}

// The cache keeps a pointer to the context's clock, so that clock has to stay alive as long as the
// cache does.
PackedRefsCache& packed_refs_cache(ServiceContext& ctx) { return made_on_first_use(ctx.packed_refs, *ctx.clock); }

std::shared_ptr<const LooseRefs> loose_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix) {
  const fs::path common = git_repository_commondir(repo);
  int error = 0;
  auto loose = cache.loose().read(common, prefix, &error);
  if (!loose) {
    git_error_set_str(GIT_ERROR_OS, ("failed to list " + (common / std::string(prefix)).string() + ": " +
                                     std::string(std::strerror(error)))
                                        .c_str());
    return nullptr;
  }
  return loose;
}

namespace {

// Merges the two sorted sources in one pass. Loose a and c with packed b, c and d give a, b, c, d,
// where c comes from the loose file. `out` is cleared only after both reads succeed, so a failure
// leaves its old contents.
int merged_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, bool with_objects,
                std::vector<RefRecord>& out) {
  const fs::path common = git_repository_commondir(repo);
  int error = 0;
  auto packed = cache.snapshot(common, &error, prefix);
  if (!packed) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  auto loose = loose_refs(cache, repo, prefix);
  if (!loose) return GIT_ERROR;
  git_error_clear();
  auto [first, last] = packed->with_prefix(prefix);
  out.clear();
  // This is an upper bound, since a name found in both sources takes one place.
  out.reserve(static_cast<std::size_t>(last - first) + loose->refs.size());
  std::size_t l = 0;
  // Appends the current loose record and steps `l` on. The object is looked up for direct
  // references alone, and `l` must still be this record's index at that moment, so the increment
  // comes last.
  auto take_loose = [&] {
    out.push_back(loose->refs[l].record());
    if (with_objects && out.back().target) out.back().object = loose->object(l, repo);
    ++l;
  };
  for (const PackedRef* p = first; p != last; ++p) {
    while (l < loose->refs.size() && loose->refs[l].record().name < p->name) take_loose();
    // An equal name uses up both sides at once: the loose record is taken and the packed one
    // dropped.
    if (l < loose->refs.size() && loose->refs[l].record().name == p->name) {
      take_loose();
      continue;
    }
    RefRecord r;
    r.name = p->name;
    r.target = p->oid;
    r.peeled = p->peeled;
    // Tells whether a missing "^" line proves that the entry does not peel. Under a "peeled"
    // header this holds for refs/tags/v1 but not for refs/heads/main; under "fully-peeled" it
    // holds for both.
    r.peel_known = p->peeled || packed->fully_peeled || (packed->peeled_tags && r.name.starts_with("refs/tags/"));
    out.push_back(std::move(r));
  }
  while (l < loose->refs.size()) take_loose();
  return 0;
}

}  // namespace

int list_refs(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, std::vector<RefRecord>& out) {
  return merged_refs(cache, repo, prefix, false, out);
}

int list_refs_with_objects(PackedRefsCache& cache, git_repository* repo, std::string_view prefix,
                           std::vector<RefRecord>& out) {
  return merged_refs(cache, repo, prefix, true, out);
}

// Generation numbers come from the cache, so stamps are comparable only when taken through the
// same one.
int stored_refs_stamp(PackedRefsCache& cache, git_repository* repo, std::string_view prefix, NamespaceStamp& out) {
  out = NamespaceStamp{};
  const fs::path common = git_repository_commondir(repo);
  int error = 0;
  // Its time before its text: a file written meanwhile is newer than the time noted.
  struct stat st {};
  if (::stat((common / "packed-refs").c_str(), &st) == 0) out.newest_mtime_seconds = st.st_mtim.tv_sec;
  auto text = cache.text(common, &error);
  if (!text) {
    git_error_set_str(GIT_ERROR_OS, ("failed to read packed-refs: " + std::string(std::strerror(error))).c_str());
    return GIT_ERROR;
  }
  int64_t newest_ns = 0;
  auto loose = cache.loose().read(common, prefix, &error, &newest_ns);
  if (!loose) {
    git_error_set_str(GIT_ERROR_OS, ("failed to list " + (common / std::string(prefix)).string() + ": " +
                                     std::string(std::strerror(error)))
                                        .c_str());
    return GIT_ERROR;
  }
  // Zero means that no folder gave a time. Nanoseconds are cut to seconds: 5,900,000,000 becomes
  // 5, and a packed file's time of 7 would stay the newest. Without a packed file the folders'
  // time stands alone.
  if (newest_ns > 0) {
    const int64_t seconds = newest_ns / 1'000'000'000;
    out.newest_mtime_seconds = std::max(out.newest_mtime_seconds.value_or(seconds), seconds);
  }
  out.entries.reserve(loose->generations.size() + 1);
  out.entries.emplace_back("packed-refs", std::to_string(text->generation));
  for (const auto& [path, generation] : loose->generations) out.entries.emplace_back(path, std::to_string(generation));
  git_error_clear();
  return 0;
}

}  // namespace ostrel::git_core::refstore
