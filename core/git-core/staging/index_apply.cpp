#include "staging/index_apply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "staging/patch.h"

namespace ostrel::git_core::staging {
namespace {

// git's own lock on the index, taken before the index is read: no other git process can write
// it between our read and our rename. Removed unless committed.
struct IndexLock {
  std::filesystem::path path;
  bool held = false;
  ~IndexLock() {
    if (held) ::unlink(path.c_str());
  }
};

// An entry git would call racily clean against an index written at `sec`: its next write smudges
// such an entry after a content check, which is git's to do.
bool racy(const git_index_entry* e, std::int64_t sec) { return e->mtime.seconds != 0 && e->mtime.seconds >= sec; }

}  // namespace

std::optional<std::string> apply_hunk_at_place(std::string_view old, std::string_view patch) {
  std::vector<std::string_view> lines = split_diff_lines(patch);
  std::size_t at = 0;
  while (at < lines.size() && !lines[at].starts_with("@@")) {
    // The plain file header of a cut patch; anything else (modes, renames, binary) is git's.
    const std::string_view l = lines[at];
    if (!l.starts_with("diff --git ") && !l.starts_with("--- ") && !l.starts_with("+++ ") && !l.starts_with("index "))
      return std::nullopt;
    ++at;
  }
  HunkHeader range;
  if (at == lines.size() || !parse_hunk_header(lines[at], &range).ok() || !range.old_count || !range.new_count)
    return std::nullopt;
  // The preimage and postimage, each line with its line feed unless a "\ No newline" follows it.
  std::vector<std::string_view> pre, post;
  std::size_t trailing = 0;
  bool changed = false;
  char last = 0;
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    std::string_view l = lines[i];
    if (l.empty()) return std::nullopt;
    const char kind = l[0];
    std::string_view text = l.substr(1);
    if (kind == '\\') {
      if (last == 0) return std::nullopt;
      auto cut = [](std::string_view& s) {
        if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
      };
      if (last == ' ' || last == '-') cut(pre.back());
      if (last == ' ' || last == '+') cut(post.back());
      last = 0;
      continue;
    }
    if (!text.ends_with('\n')) return std::nullopt;
    if (kind == ' ') {
      pre.push_back(text);
      post.push_back(text);
      if (changed) ++trailing;
    } else if (kind == '-' || kind == '+') {
      (kind == '-' ? pre : post).push_back(text);
      changed = true;
      trailing = 0;
    } else {
      return std::nullopt;  // a second hunk, or not a hunk line
    }
    last = kind;
  }
  if (pre.size() != *range.old_count || post.size() != *range.new_count) return std::nullopt;

  std::vector<std::string_view> image = split_diff_lines(old);
  const std::size_t n = image.size(), m = pre.size();
  std::string pre_text;
  for (auto p : pre) pre_text.append(p);
  // Where git looks, in the order it looks: from the new start, one line forward, one back, ...
  // A hunk at the start must match there; one without trailing context must end the file.
  const bool match_beginning = range.old_start <= 1;
  const bool match_end = trailing == 0;
  if (m > n) return std::nullopt;
  std::size_t line = range.new_start ? static_cast<std::size_t>(range.new_start - 1) : 0;
  if (match_beginning) line = 0;
  else if (match_end) line = n - m;
  if (line > n) line = n;
  std::vector<std::size_t> offsets(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) offsets[i + 1] = offsets[i] + image[i].size();
  auto matches = [&](std::size_t lno) {
    if (lno + m > n) return false;
    if (match_beginning && lno != 0) return false;
    if (match_end && lno + m != n) return false;
    return old.size() - offsets[lno] >= pre_text.size() &&
           std::memcmp(old.data() + offsets[lno], pre_text.data(), pre_text.size()) == 0;
  };
  std::optional<std::size_t> found;
  std::size_t backwards = line, forwards = line, current = line;
  for (std::size_t i = 0;; ++i) {
    if (matches(current)) {
      found = current;
      break;
    }
    bool moved = false;
    while (!(backwards == 0 && forwards == n)) {
      if (i & 1) {
        if (backwards == 0) {
          ++i;
          continue;
        }
        current = --backwards;
      } else {
        if (forwards == n) {
          ++i;
          continue;
        }
        current = ++forwards;
      }
      moved = true;
      break;
    }
    if (!moved) break;
  }
  if (!found) return std::nullopt;
  std::string out;
  out.reserve(old.size() + patch.size());
  out.append(old.substr(0, offsets[*found]));
  for (auto p : post) out.append(p);
  out.append(old.substr(offsets[*found + m]));
  return out;
}

bool stage_patch_in_process(const std::filesystem::path& workdir, const std::string& path, const git_oid& base,
                            std::string_view patch) {
  auto repo = open_repository(workdir);
  if (!repo || git_repository_is_bare(repo->get())) return false;
  git_repository* r = repo->get();
  {
    // Settings under which git writes another form of index, or other file modes.
    git_config* raw = nullptr;
    if (git_repository_config_snapshot(&raw, r) < 0) {
      git_error_clear();
      return false;
    }
    ConfigPtr cfg(raw);
    for (const char* name : {"core.splitIndex", "core.sharedRepository", "index.sparse", "core.fsmonitor"}) {
      git_config_entry* e = nullptr;
      if (git_config_get_entry(&e, cfg.get(), name) == 0) {
        git_config_entry_free(e);
        return false;
      }
      git_error_clear();
    }
  }
  const std::filesystem::path index_path = std::filesystem::path(git_repository_path(r)) / "index";
  IndexLock lock{index_path.string() + ".lock"};
  int fd = ::open(lock.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;  // git apply words the busy lock
  lock.held = true;
  struct stat index_stat {};
  std::string bytes;
  bool copied = ::stat(index_path.c_str(), &index_stat) == 0 && read_whole_file(index_path, bytes) == 0 &&
                write_all(fd, bytes) == 0;
  if (::close(fd) != 0 || !copied) return false;
  // The index is read from the lock's copy and written back over it (through a lock of its own
  // name), so git's lock stays taken until the rename below.
  git_index* raw_index = nullptr;
  if (git_index_open(&raw_index, lock.path.c_str()) < 0) {
    git_error_clear();
    return false;
  }
  IndexPtr index(raw_index);
  const git_index_entry* entry = git_index_get_bypath(index.get(), path.c_str(), 0);
  if (entry == nullptr || !git_oid_equal(&entry->id, &base) ||
      (entry->mode != GIT_FILEMODE_BLOB && entry->mode != GIT_FILEMODE_BLOB_EXECUTABLE) ||
      (entry->flags_extended & (GIT_INDEX_ENTRY_INTENT_TO_ADD | GIT_INDEX_ENTRY_SKIP_WORKTREE)) != 0 ||
      (entry->flags & GIT_INDEX_ENTRY_VALID) != 0)
    return false;
  const std::uint32_t mode = entry->mode;
  for (std::size_t i = 0, n = git_index_entrycount(index.get()); i < n; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (e != entry && racy(e, index_stat.st_mtim.tv_sec)) return false;
  }
  git_blob* raw_blob = nullptr;
  if (git_blob_lookup(&raw_blob, r, &base) < 0) {
    git_error_clear();
    return false;
  }
  BlobPtr blob(raw_blob);
  auto content = apply_hunk_at_place(
      std::string_view(static_cast<const char*>(git_blob_rawcontent(raw_blob)), git_blob_rawsize(raw_blob)), patch);
  if (!content) return false;
  git_oid id;
  if (git_blob_create_from_buffer(&id, r, content->data(), content->size()) < 0) {
    git_error_clear();
    return false;
  }
  // As git apply --cached writes it: the new blob, the old mode, no stat data.
  git_index_entry staged{};
  staged.mode = mode;
  staged.id = id;
  staged.path = path.c_str();
  if (git_index_add(index.get(), &staged) < 0 || git_index_write(index.get()) < 0) {
    git_error_clear();
    return false;
  }
  if (::rename(lock.path.c_str(), index_path.c_str()) != 0) return false;
  lock.held = false;
  return true;
}

}  // namespace ostrel::git_core::staging
