/*
 * Predicts the conflicts of a merge by letting git compute it without touching the repository's
 * object store. The trial first asks git where the objects lie, then runs merge-tree with new
 * objects directed to a scratch folder and the real store readable as an alternate. Exit code and
 * leading tree id together decide whether there is an answer, and only a conflicted one has its
 * paths parsed.
 */
#include "reads/merge_trial.h"

#include <stdlib.h>

#include <algorithm>
#include <system_error>

#include "ostrel/common/encoding.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::reads {

namespace {

// A private folder removed with its content at scope end.
struct MergeScratchDir {
  MergeScratchDir() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec) base = "/tmp";
    std::string tmpl = base + "/ostrel-merge-XXXXXX";
    // mkdtemp replaces the X characters in place, so tmpl then holds the real name. On failure
    // path stays empty, which the caller tests and the destructor skips.
    if (::mkdtemp(tmpl.data())) path = tmpl;
  }
  ~MergeScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  MergeScratchDir(const MergeScratchDir&) = delete;
  MergeScratchDir& operator=(const MergeScratchDir&) = delete;
  std::filesystem::path path;
};

bool starts_with_tree_id(std::string_view output) {
  // The explicit length 2 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  const auto end = output.find_first_of(std::string_view("\0\n", 2));
  const auto id = output.substr(0, end);
  return is_full_object_id(id);
}

}  // namespace

std::vector<std::string> merge_tree_conflicted_paths(std::string_view output) {
  std::vector<std::string> paths;
  const auto first = output.find('\0');
  if (first == std::string_view::npos) return paths;
  // Drops the tree id. What follows, say "b\0a\0b\0", becomes a, b after sorting and removing
  // repeats.
  output.remove_prefix(first + 1);
  while (!output.empty()) {
    const auto nul = output.find('\0');
    auto field = output.substr(0, nul);
    if (!field.empty()) paths.push_back(lossy_utf8(field));
    if (nul == std::string_view::npos) break;
    output.remove_prefix(nul + 1);
  }
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

std::optional<MergeTrial> trial_merge(const ReadRunner& run, const std::filesystem::path& repo, const std::string& ours,
                                      const std::string& theirs) {
  auto objects = run(read_run(repo, {"rev-parse", "--git-path", "objects"}));
  if (!objects.ok()) return std::nullopt;
  std::filesystem::path store(std::string(trim_unicode_white_space(objects.out)));
  if (store.empty()) return std::nullopt;
  if (store.is_relative()) store = repo / store;
  std::error_code ec;
  // git runs with repo as its working directory, so a path relative to this process would be
  // resolved from the wrong place there.
  store = std::filesystem::absolute(store, ec);
  if (ec) return std::nullopt;
  // Must live until git has finished, since the run writes its objects here.
  MergeScratchDir scratch;
  if (scratch.path.empty()) return std::nullopt;
  // Exit 0: clean; 1: conflicts, their paths after the tree id; anything else: no answer.
  auto merged = run(read_run(
      repo, {"merge-tree", "--write-tree", "--name-only", "-z", "--no-messages", ours, theirs},
      {{"GIT_OBJECT_DIRECTORY", scratch.path.string()}, {"GIT_ALTERNATE_OBJECT_DIRECTORIES", store.string()}}));
  if (!merged.started || (merged.exit_code != 0 && merged.exit_code != 1)) return std::nullopt;
  // git also exits 1 on a revision it cannot merge, printing no tree: only a tree id first is a
  // merge that was computed.
  if (!starts_with_tree_id(merged.out)) return std::nullopt;
  MergeTrial trial;
  trial.conflicts = merged.exit_code == 1;
  if (trial.conflicts) trial.paths = merge_tree_conflicted_paths(merged.out);
  return trial;
}

}  // namespace ostrel::git_core::reads
