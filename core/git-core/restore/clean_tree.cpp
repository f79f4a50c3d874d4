#include "restore/clean_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "restore/index_diff.h"
#include "status/engine.h"
#include "ostrel/common/mapped_file.h"
#include "ostrel/common/parallel.h"
#include "base/index_file.h"

namespace ostrel::git_core::restore {

namespace {

bool has_gitmodules(const char* workdir) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(workdir) / ".gitmodules", ec) || ec;
}

// An entry to check: its path and its first byte.
struct StatEntry {
  std::string_view name;
  const unsigned char* data;
};

}  // namespace

bool index_proves_no_tracked_changes(git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr || has_gitmodules(workdir)) return false;
  git_object* peeled = nullptr;
  if (git_revparse_single(&peeled, repo, "HEAD^{tree}") < 0) {
    git_error_clear();
    return false;
  }
  ObjectPtr tree(peeled);
  const git_oid* head_tree = git_object_id(tree.get());
  const std::string index_file = std::string(git_repository_path(repo)) + "index";
  // The index's time is taken before its bytes: an index replaced in between is newer than this,
  // and entries are judged racily clean against the older time, which only says "doubt" more often.
  struct stat index_stat;
  if (::stat(index_file.c_str(), &index_stat) != 0) return false;
  std::optional<MappedFile> mapped = MappedFile::open(index_file);
  if (!mapped) return false;
  std::vector<StatEntry> entries;
  bool tree_is_head = false;
  const bool whole = walk_index_bytes(
      mapped->bytes(),
      [&](const IndexFileEntry& e) {
        // Stage 0, no assume-unchanged bit, no skip-worktree or intent-to-add bits.
        if ((e.flags & 0xB000) != 0 || e.extended != 0) return false;
        if (e.mode != GIT_FILEMODE_BLOB && e.mode != GIT_FILEMODE_BLOB_EXECUTABLE && e.mode != GIT_FILEMODE_LINK)
          return false;
        entries.push_back({e.name, reinterpret_cast<const unsigned char*>(e.bytes.data())});
        return true;
      },
      [&](std::string_view signature, std::string_view data) {
        // An extension named in lower case must be understood to read the index (git's rule).
        if (signature[0] < 'A' || signature[0] > 'Z') return false;
        if (signature != "TREE") return true;
        // Root entry: "" NUL "<entries> <subtrees>" LF, then the tree id when entries >= 0.
        if (data.empty() || data[0] != '\0') return false;
        const std::size_t lf = data.find('\n');
        if (lf == std::string_view::npos || lf < 2 || data[1] == '-' || data.size() < lf + 1 + GIT_OID_RAWSZ)
          return false;
        tree_is_head = std::memcmp(data.data() + lf + 1, head_tree->id, GIT_OID_RAWSZ) == 0;
        return tree_is_head;
      });
  if (!whole || !tree_is_head) return false;
  int root = ::open(workdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  std::atomic<bool> same{true};
  std::atomic<std::size_t> next{0};
  constexpr std::size_t kChunk = 256;  // entries per claim
  const std::size_t parts = std::clamp<std::size_t>(usable_cores(), 1, 8);
  run_in_parallel(std::min(parts, entries.size() / kChunk + 1), [&](std::size_t) {
    // Entries are sorted by path, so a folder's files come together: each is looked up by its
    // own name in its open folder, one name for the kernel to resolve instead of the whole path.
    std::string folder_name, name;
    int folder = -1;
    auto close_folder = [&] {
      if (folder >= 0 && folder != root) ::close(folder);
      folder = -1;
    };
    for (;;) {
      const std::size_t begin = next.fetch_add(kChunk);
      if (begin >= entries.size() || !same.load(std::memory_order_relaxed)) break;
      const std::size_t end = std::min(begin + kChunk, entries.size());
      for (std::size_t i = begin; i < end; ++i) {
        const std::string_view path = entries[i].name;
        const std::size_t slash = path.rfind('/');
        const std::string_view dir = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (folder < 0 || dir != folder_name) {
          close_folder();
          folder_name.assign(dir);
          folder = dir.empty() ? root : ::openat(root, folder_name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        name.assign(slash == std::string_view::npos ? path : path.substr(slash + 1));
        struct stat st;
        if (folder < 0 || ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !stat_proves_unchanged(index_entry_data(entries[i].data), st, index_stat.st_mtim)) {
          same = false;
          break;
        }
      }
      if (!same) break;
    }
    close_folder();
  });
  ::close(root);
  return same;
}

bool git_lists_no_tracked_changes(const ServiceContext& ctx, git_repository* repo) {
  const char* workdir = git_repository_workdir(repo);
  if (workdir == nullptr || has_gitmodules(workdir)) return false;
  GitRun run;
  run.args = {"status", "--porcelain=v2", "-z", "--untracked-files=no", "--ignore-submodules=none"};
  run.cwd = workdir;
  run.check_pins = false;
  GitResult r = run_git(ctx, run);
  return r.ok() && r.out.empty();
}

bool no_tracked_changes(const ServiceContext& ctx, git_repository* repo) {
  return index_proves_no_tracked_changes(repo) || git_lists_no_tracked_changes(ctx, repo);
}

Result<> ensure_ready_for_history_change(ServiceContext& ctx, git_repository* repo, std::string_view doing,
                                         std::string_view code, std::string_view what) {
  if (git_repository_state(repo) != GIT_REPOSITORY_STATE_NONE)
    return failed_precondition("Finish the current Git operation before " + std::string(doing) + ".");
  if (no_tracked_changes(ctx, repo)) return success();
  git_status_options opts;
  git_status_options_init(&opts, GIT_STATUS_OPTIONS_VERSION);
  opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  opts.flags = GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_RENAMES_INDEX_TO_WORKDIR;
  auto meaningful = status::has_meaningful_status_entries(ctx, repo, opts);
  if (!meaningful.ok())
    return internal_error(std::string(code) + ": " + std::string(what) + " (" + meaningful.error().message + ")");
  if (*meaningful)
    return failed_precondition("Commit, stash, or discard tracked changes before " + std::string(doing) + ".");
  return success();
}

}  // namespace ostrel::git_core::restore
