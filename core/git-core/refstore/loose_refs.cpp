#include "refstore/loose_refs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "ostrel/common/atomic_file.h"
#include "ostrel/common/file_time.h"
#include "ostrel/common/parallel.h"

namespace ostrel::git_core::refstore {
namespace {

// Below this many files a folder is read on the caller's thread alone; past it, on at most this
// many threads.
constexpr std::size_t kFilesReadInParallel = 2048;
constexpr std::size_t kMostReadingThreads = 4;
// How long after its newest change a folder's stat data vouches for what it holds: two changes
// within one timestamp tick can leave its times as they were. A file system that keeps whole
// seconds (times without a fraction) ticks every second or two; one that keeps fractions ticks
// within milliseconds, so a tenth of a second covers its tick and the lag of the kernel's clock.
// A fetch's folder is then read once, not at every ask of the two seconds after the fetch.
constexpr int64_t kSettleWholeSecondsNs = 2'000'000'000;
constexpr int64_t kSettleFractionsNs = 100'000'000;

// Owns one file descriptor.
struct OwnedFd {
  int fd = -1;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

struct FolderStreamCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

std::string folder_summary(const struct stat& st) {
  return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_nlink) + ':' +
         std::to_string(st.st_size) + ':' + std::to_string(nanoseconds(st.st_mtim)) + ':' +
         std::to_string(nanoseconds(st.st_ctim));
}

// The stat data that a rewrite of a file in place moves: its size and times.
std::string file_summary(const struct stat& st) {
  return std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' + std::to_string(nanoseconds(st.st_mtim)) +
         ':' + std::to_string(nanoseconds(st.st_ctim));
}

// The stat data of every reference file of a small folder, index for index (empty for a large
// one), and the newest change among them.
std::vector<std::string> file_summaries(int common_fd, const std::vector<RefRecord>& refs, std::size_t most,
                                        int64_t* newest_ns = nullptr) {
  std::vector<std::string> out;
  if (refs.size() > most) return out;
  out.reserve(refs.size());
  for (const RefRecord& r : refs) {
    struct stat st {};
    if (::fstatat(common_fd, r.name.c_str(), &st, 0) != 0) {
      out.emplace_back("-");
      continue;
    }
    out.push_back(file_summary(st));
    if (newest_ns) *newest_ns = std::max({*newest_ns, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)});
  }
  return out;
}

bool loose_name_valid(const std::string& name) {
  int valid = 0;
  return git_reference_name_is_valid(&valid, name.c_str()) == 0 && valid;
}

bool same_target(const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
  return a.has_value() == b.has_value() && (!a || git_oid_equal(&*a, &*b));
}

bool same_loose_refs(const std::vector<RefRecord>& a, const std::vector<RefRecord>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RefRecord& x, const RefRecord& y) {
    return x.name == y.name && x.symbolic == y.symbolic && same_target(x.target, y.target);
  });
}

// The reference `full_name` of the folder open as `dir_fd`, whose file name begins at `stem`: one
// read into a buffer on the stack, as a loose file holds one short line.
std::optional<RefRecord> read_ref_file(int dir_fd, std::string full_name, std::size_t stem) {
  const char* name = full_name.c_str() + stem;
  // Without an access time to write back: the first read of tens of thousands of files a fetch
  // just wrote would otherwise dirty every one of their inodes. Only a file's owner may ask so.
  OwnedFd file(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOATIME));
  if (file.fd < 0 && errno == EPERM) file.fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (file.fd < 0) return std::nullopt;
  char buffer[512];
  std::size_t size = 0;
  while (size < sizeof buffer) {
    const ssize_t n = ::read(file.fd, buffer + size, sizeof buffer - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;  // a folder behind a link, or a file that went away
    if (n == 0) return parse_loose_ref(std::string_view(buffer, size), std::move(full_name));
    // Only the first line counts: once it is whole, no second read to find the end of the file.
    if (std::memchr(buffer + size, '\n', static_cast<std::size_t>(n)))
      return parse_loose_ref(std::string_view(buffer, size + static_cast<std::size_t>(n)), std::move(full_name));
    size += static_cast<std::size_t>(n);
  }
  // Longer than any reference git writes: the rest of it, for its first line.
  std::string text(buffer, size);
  char more[4096];
  for (;;) {
    const ssize_t n = ::read(file.fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(more, static_cast<std::size_t>(n));
  }
  return parse_loose_ref(text, std::move(full_name));
}

ObjectPeel read_ref_object(git_repository* repo, git_odb* odb, const git_oid& oid) {
  ObjectPeel out;
  std::size_t size = 0;
  git_object_t type = GIT_OBJECT_INVALID;
  if (!odb || git_odb_read_header(&size, &type, odb, &oid) < 0) {
    git_error_clear();
    return out;
  }
  out.type = type;
  if (type == GIT_OBJECT_COMMIT) out.commit = oid;
  if (type != GIT_OBJECT_TAG) return out;
  git_tag* tag = nullptr;
  if (git_tag_lookup(&tag, repo, &oid) < 0) {
    git_error_clear();
    out.type = GIT_OBJECT_INVALID;  // a tag that does not read: asked for again, as a missing one
    return out;
  }
  out.tagged = *git_tag_target_id(tag);
  git_object* peeled = nullptr;
  if (git_object_peel(&peeled, reinterpret_cast<git_object*>(tag), GIT_OBJECT_COMMIT) == 0) {
    out.commit = *git_object_id(peeled);
    git_object_free(peeled);
  } else {
    git_error_clear();
  }
  git_tag_free(tag);
  return out;
}

}  // namespace

std::optional<RefRecord> parse_loose_ref(std::string_view text, std::string name) {
  std::string_view line(text);
  if (auto nl = line.find('\n'); nl != std::string_view::npos) line = line.substr(0, nl);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  RefRecord r;
  r.name = std::move(name);
  if (line.starts_with("ref:")) {
    line.remove_prefix(4);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    r.symbolic = std::string(line);
    return r;
  }
  git_oid oid;
  // As git reads it: the id, then the end or white space and whatever follows (FETCH_HEAD's form).
  if (line.size() < GIT_OID_HEXSZ ||
      (line.size() > GIT_OID_HEXSZ && !std::isspace(static_cast<unsigned char>(line[GIT_OID_HEXSZ]))) ||
      git_oid_fromstrn(&oid, line.data(), GIT_OID_HEXSZ) != 0)
    return std::nullopt;
  r.target = oid;
  return r;
}

const std::vector<ObjectPeel>& LooseFolder::objects(git_repository* repo) const {
  std::lock_guard lock(mu_);
  if (read_) return objects_;
  git_odb* odb = nullptr;
  if (git_repository_odb(&odb, repo) < 0) git_error_clear();
  objects_.resize(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i)
    if (refs[i].target) objects_[i] = read_ref_object(repo, odb, *refs[i].target);
  git_odb_free(odb);
  read_ = true;
  return objects_;
}

ObjectPeel LooseRefs::object(std::size_t i, git_repository* repo) const {
  const Ref& ref = refs[i];
  ObjectPeel out = ref.folder->objects(repo)[ref.index];
  const RefRecord& record = ref.record();
  // A missing object may have arrived since (a fetch writes objects before references).
  if (out.type == GIT_OBJECT_INVALID && record.target) {
    git_odb* odb = nullptr;
    if (git_repository_odb(&odb, repo) < 0) git_error_clear();
    out = read_ref_object(repo, odb, *record.target);
    git_odb_free(odb);
  }
  return out;
}

int LooseRefsCache::walk(Repository& repo, int common_fd, const std::string& path, int64_t now_ns,
                         std::vector<std::shared_ptr<const LooseFolder>>& out, int64_t& newest_ns) {
  struct stat st {};
  if (::fstatat(common_fd, path.c_str(), &st, 0) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return 0;
  Kept& kept = repo.folders[path];
  std::shared_ptr<const LooseFolder> folder;
  if (kept.folder && kept.settled && kept.summary == folder_summary(st) &&
      kept.files == file_summaries(common_fd, kept.folder->refs, kFilesStatted)) {
    folder = kept.folder;
  } else {
    OwnedFd fd(::openat(common_fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The stat data of what is read, taken before its entries: a change made meanwhile moves it.
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    std::unique_ptr<DIR, FolderStreamCloser> dir(::fdopendir(fd.fd));
    if (!dir) return errno;
    fd.fd = -1;  // the folder stream owns it now
    const int dir_fd = ::dirfd(dir.get());
    auto fresh = std::make_shared<LooseFolder>();
    fresh->path = path;
    std::string name_buffer = path + '/';
    const std::size_t stem = name_buffer.size();
    // The folder's entries first, its files after: a fetch leaves tens of thousands in one folder,
    // whose opens and reads split across the usable cores.
    std::vector<std::string> ref_files;
    for (;;) {
      errno = 0;
      const dirent* e = ::readdir(dir.get());
      if (!e) break;
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      unsigned char type = e->d_type;
      if (type == DT_UNKNOWN) {
        struct stat entry {};
        if (::fstatat(dir_fd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        type = S_ISDIR(entry.st_mode) ? DT_DIR : S_ISLNK(entry.st_mode) ? DT_LNK : S_ISREG(entry.st_mode) ? DT_REG : 0;
      }
      name_buffer.resize(stem);
      name_buffer += name;
      if (type == DT_DIR) {
        fresh->subfolders.push_back(name_buffer);
        continue;
      }
      // A link is read through (a link to a folder reads as nothing).
      if (type != DT_REG && type != DT_LNK) continue;
      if (std::string_view(name_buffer).ends_with(".lock")) continue;
      ref_files.push_back(name_buffer);
    }
    if (errno != 0) return errno;
    std::vector<std::optional<RefRecord>> read(ref_files.size());
    const std::size_t parts =
        ref_files.size() < kFilesReadInParallel ? 1 : std::min<std::size_t>(usable_cores(), kMostReadingThreads);
    // A stretch each, so that no two threads write next to each other.
    run_in_parallel(parts, [&](std::size_t part) {
      const std::size_t end = ref_files.size() * (part + 1) / parts;
      for (std::size_t i = ref_files.size() * part / parts; i < end; ++i)
        if (loose_name_valid(ref_files[i])) read[i] = read_ref_file(dir_fd, std::move(ref_files[i]), stem);
    });
    fresh->refs.reserve(read.size());
    for (auto& r : read)
      if (r) fresh->refs.push_back(std::move(*r));
    folder_reads_.fetch_add(1, std::memory_order_relaxed);
    // Every name begins with the folder's: only what follows it tells two apart.
    std::sort(fresh->refs.begin(), fresh->refs.end(), [stem](const RefRecord& a, const RefRecord& b) {
      return std::string_view(a.name).substr(stem) < std::string_view(b.name).substr(stem);
    });
    std::sort(fresh->subfolders.begin(), fresh->subfolders.end());
    // Stat data taken after the files were read: a file rewritten meanwhile is too new to vouch
    // for, and is read again at the next ask.
    int64_t changed_ns = std::max(nanoseconds(st.st_mtim), nanoseconds(st.st_ctim));
    std::vector<std::string> files = file_summaries(common_fd, fresh->refs, kFilesStatted, &changed_ns);
    const bool fractions = st.st_mtim.tv_nsec != 0 || st.st_ctim.tv_nsec != 0;
    const bool settled = now_ns - changed_ns >= (fractions ? kSettleFractionsNs : kSettleWholeSecondsNs);
    // The same references read again keep their folder, its generation and its objects read.
    if (kept.folder && kept.folder->subfolders == fresh->subfolders &&
        same_loose_refs(kept.folder->refs, fresh->refs)) {
      folder = kept.folder;
    } else {
      fresh->generation = generations_.fetch_add(1, std::memory_order_relaxed) + 1;
      folder = std::move(fresh);
    }
    kept = Kept{folder_summary(st), settled, nanoseconds(st.st_mtim), folder, std::move(files)};
  }
  newest_ns = std::max(newest_ns, kept.modified_ns);
  out.push_back(folder);
  for (const std::string& sub : folder->subfolders)
    if (int rc = walk(repo, common_fd, sub, now_ns, out, newest_ns); rc != 0) return rc;
  return 0;
}

std::shared_ptr<const LooseRefs> LooseRefsCache::read(const std::filesystem::path& common_dir, std::string_view prefix,
                                                      int* error, int64_t* newest_change_ns) {
  const std::string key = common_dir.lexically_normal().string();
  std::shared_ptr<Repository> repo;
  {
    std::lock_guard lock(mu_);
    auto it = repositories_.find(key);
    if (it == repositories_.end()) {
      if (repositories_.size() >= kMaxRepositories) {
        auto oldest = std::min_element(repositories_.begin(), repositories_.end(),
                                       [](const auto& a, const auto& b) { return a.second->used < b.second->used; });
        repositories_.erase(oldest);
      }
      it = repositories_.emplace(key, std::make_shared<Repository>()).first;
    }
    it->second->used = ++use_count_;
    repo = it->second;
  }
  std::lock_guard lock(repo->mu);
  *error = 0;
  OwnedFd common(::open(common_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (common.fd < 0) {
    *error = errno;
    return nullptr;
  }
  // The folder that holds the prefix's names: the prefix itself when it names one.
  std::string_view folder_path = prefix.substr(0, prefix.rfind('/') == std::string_view::npos ? 0 : prefix.rfind('/'));
  const int64_t now_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->wall_now().time_since_epoch()).count();
  std::vector<std::shared_ptr<const LooseFolder>> folders;
  int64_t newest_ns = 0;
  if (!folder_path.empty())
    if (int rc = walk(*repo, common.fd, std::string(folder_path), now_ns, folders, newest_ns); rc != 0) {
      *error = rc;
      return nullptr;
    }
  if (newest_change_ns) *newest_change_ns = newest_ns;
  std::vector<std::pair<std::string, uint64_t>> generations;
  generations.reserve(folders.size());
  for (const auto& f : folders) generations.emplace_back(f->path, f->generation);
  auto& kept = repo->listings[std::string(prefix)];
  if (kept && kept->generations == generations) return kept;
  auto listing = std::make_shared<LooseRefs>();
  listing->generations = std::move(generations);
  for (const auto& f : folders)
    for (std::size_t i = 0; i < f->refs.size(); ++i)
      if (f->refs[i].name.starts_with(prefix)) listing->refs.push_back({f.get(), static_cast<uint32_t>(i)});
  std::sort(listing->refs.begin(), listing->refs.end(),
            [](const LooseRefs::Ref& a, const LooseRefs::Ref& b) { return a.record().name < b.record().name; });
  listing->folders = std::move(folders);
  kept = listing;
  return listing;
}

uint64_t LooseRefsCache::folder_reads() const { return folder_reads_.load(std::memory_order_relaxed); }

}  // namespace ostrel::git_core::refstore
