/*
 * Maps repository ids to folders in two places: a map in the ServiceContext for the running
 * process, and files below the run directory that outlast it. Lookups by id or by folder try the
 * map first and the files second, and register_repo makes a new id only when both fail. Failures
 * to write a file are logged, not returned, so such a repository is known only until the process
 * ends.
 */
#include "repo/registry.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <system_error>

#include "ostrel/common/atomic_file.h"
#include "ostrel/base/utf8.h"
#include "ostrel/formats/repo_registry.h"
#include "base/libgit2.h"
#include "base/text.h"
#include "repo/repo_map.h"
#include "ostrel/common/text.h"
#include "ostrel/common/shared_slot.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::repo {

namespace {

// The atomic exchange keeps one map when two requests race to make it.
RepoMap& repo_map(ServiceContext& ctx) { return made_on_first_use(ctx.repos); }

}  // namespace

// Gives one spelling per folder, so that "/a/../repo" and "/repo" count as the same repository. A
// path that cannot be resolved is used as given, so there is always an answer. The text is valid
// UTF-8 in both cases, which load_repo_path_from_registry insists on.
std::string canonicalize_repo_path(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return lossy_utf8(path.native());
  return lossy_utf8(canonical.native());
}

std::optional<fs::path> repo_settings_file(const ServiceContext& ctx, std::string_view folder, std::string_view id,
                                           std::string_view extension) {
  return formats::repo_file(ctx.run_dir, folder, id, extension);
}

// Meant for writing, as it creates the folder; load_repo_path_from_registry asks for the file name
// directly and creates nothing.
std::optional<fs::path> repo_registry_path(const ServiceContext& ctx, std::string_view id) {
  auto file = formats::repo_registry_file(ctx.run_dir, id);
  if (!file) return std::nullopt;
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  if (ec) {
    spdlog::warn("Failed to create repo registry directory dir={} error={}", file->parent_path().string(),
                 ec.message());
    return std::nullopt;
  }
  return file;
}

void persist_repo_path(const ServiceContext& ctx, std::string_view id, const fs::path& path) {
  auto file = repo_registry_path(ctx, id);
  if (!file) return;
  // The canonical form is stored because find_repo_id_by_path searches the files for that form.
  if (auto written = write_file_atomic(*file, canonicalize_repo_path(path), 0644); !written)
    spdlog::warn("Failed to persist repo registry entry file={} error={}", file->string(), written.error().message);
}

// Not the shared reader: git-core answers a blank file with an empty path (the request then fails
// to open), where the shared reader refuses it outright.
std::optional<std::string> load_repo_path_from_registry(const ServiceContext& ctx, std::string_view id) {
  auto file = formats::repo_registry_file(ctx.run_dir, id);
  if (!file) return std::nullopt;
  auto content = read_file(*file);
  if (!content || !is_valid_utf8(*content)) return std::nullopt;
  return std::string(trim_unicode_white_space(*content));
}

// A path found only on disk is not added to the map, so the file is read again on the next call
// until register_repo takes the repository in.
std::optional<fs::path> repo_path_from_id(ServiceContext& ctx, std::string_view id) {
  if (auto p = repo_map(ctx).path_of(id)) return fs::path(*p);
  if (auto p = load_repo_path_from_registry(ctx, id)) return fs::path(*p);
  return std::nullopt;
}

std::optional<WorkingTree> working_tree_of(const fs::path& path) {
  auto repo = open_repository(path);
  if (!repo) return std::nullopt;
  const char* workdir = git_repository_workdir(repo->get());
  // A bare repository has no working directory and is answered like one that cannot be opened.
  if (!workdir) return std::nullopt;
  return WorkingTree{libgit2_folder(workdir), libgit2_folder(git_repository_path(repo->get()))};
}

std::optional<std::string> find_repo_id_by_path(const ServiceContext& ctx, const fs::path& path) {
  return formats::find_registered_repo_id(ctx.run_dir, canonicalize_repo_path(path));
}

std::string register_repo(ServiceContext& ctx, const fs::path& path) {
  // Held from the first lookup to the last write; otherwise two requests for the same new folder
  // could both find nothing and give it two ids.
  std::lock_guard lock(repo_map(ctx).registration_mutex());
  std::string canonical = canonicalize_repo_path(path);
  std::string display = lossy_utf8(path.native());
  if (auto id = repo_map(ctx).id_of_canonical(canonical)) return *id;
  // An entry written by an earlier run keeps its id, so ids that clients hold stay valid across a
  // restart.
  if (auto id = find_repo_id_by_path(ctx, path)) {
    repo_map(ctx).insert(*id, display, canonical);
    return *id;
  }
  std::string id = new_uuid_v4();
  repo_map(ctx).insert(id, display, canonical);
  persist_repo_path(ctx, id, path);
  return id;
}

void persist_worktree_registry(const ServiceContext& ctx, std::string_view id,
                               const std::vector<std::string>& worktree_paths) {
  // The id becomes part of a file name below, so an unusable one is dropped before a path is built
  // from it.
  if (!formats::is_usable_repo_id(id)) return;
  fs::path dir = ctx.run_dir / "worktrees";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    spdlog::warn("Failed to create worktree registry directory dir={} error={}", dir.string(), ec.message());
    return;
  }
  nlohmann::json doc = {{"worktrees", worktree_paths}};
  fs::path file = dir / (std::string(id) + ".json");
  // By default dump throws on a string that is not valid UTF-8; with "replace" the bad bytes
  // become U+FFFD and the list is still written. An empty list is written too, replacing the
  // entries of an earlier call.
  if (auto written = write_file_atomic(file, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0644);
      !written)
    spdlog::warn("Failed to persist worktree registry entry file={} error={}", file.string(), written.error().message);
}

}  // namespace ostrel::git_core::repo
