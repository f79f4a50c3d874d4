#include "sync/local_transport.h"

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "ostrel/common/text.h"
#include "sync/remote_choice.h"

namespace ostrel::git_core::sync {
namespace {

Error libgit2_failure(int rc) { return internal_error(libgit2_error_text(last_libgit2_error(rc))); }

// Looks the remote up and points this instance at the resolved folder, so that a relative path
// is read from the repository and not from the service's working directory.
Result<RemotePtr> open_local_remote(git_repository* repo, const std::filesystem::path& repo_dir,
                                    const std::string& name, Direction direction) {
  git_remote* raw = nullptr;
  if (int rc = git_remote_lookup(&raw, repo, name.c_str()); rc < 0) return libgit2_failure(rc);
  RemotePtr remote(raw);
  if (auto location = local_remote_location(raw, repo_dir, direction)) {
    int rc = direction == Direction::kPush ? git_remote_set_instance_pushurl(raw, location->c_str())
                                           : git_remote_set_instance_url(raw, location->c_str());
    if (rc < 0) return libgit2_failure(rc);
  }
  return remote;
}

struct PushReport {
  std::vector<std::string> rejected;  // "<ref>: <reason>"
};

int on_push_update_reference(const char* refname, const char* status, void* data) {
  if (status != nullptr) static_cast<PushReport*>(data)->rejected.push_back(std::string(refname) + ": " + status);
  return 0;
}

// The folder a local push location names ("file://" removed).
std::string folder_of(std::string location) {
  if (location.compare(0, 7, "file://") == 0) location.erase(0, 7);
  return location;
}

}  // namespace

Result<> fetch_from_local_remote(const ServiceContext& g, const std::filesystem::path& repo_dir,
                                 const std::string& remote_name, const std::optional<std::string>& branch) {
  GitRun run;
  run.cwd = repo_dir;
  run.check_pins = false;
  run.args = {"fetch", "--end-of-options", remote_name};
  if (branch) {
    std::string b(trim_unicode_white_space(*branch));
    if (!b.empty()) run.args.push_back("refs/heads/" + b + ":refs/remotes/" + remote_name + "/" + b);
  }
  GitResult r = run_git(g, run);
  if (!r.ok()) return internal_error(r.error);
  return success();
}

Result<LocalPush> push_refspecs_to_local_remote(git_repository* repo, const std::filesystem::path& repo_dir,
                                               const std::string& remote_name,
                                               const std::vector<std::string>& refspecs) {
  auto remote = open_local_remote(repo, repo_dir, remote_name, Direction::kPush);
  if (!remote) return std::move(remote).error();
  const char* url = git_remote_pushurl(remote->get());
  if (url == nullptr) url = git_remote_url(remote->get());
  {
    git_repository* target = nullptr;
    if (git_repository_open_ext(&target, folder_of(url ? url : "").c_str(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0) {
      RepoPtr owned(target);
      if (!git_repository_is_bare(target)) return LocalPush::kNeedsGit;
    }
  }
  std::vector<std::string> owned_specs = refspecs;
  std::vector<char*> specs;
  for (auto& s : owned_specs) specs.push_back(s.data());
  git_strarray array{specs.data(), specs.size()};
  PushReport report;
  git_push_options opts;
  git_push_options_init(&opts, GIT_PUSH_OPTIONS_VERSION);
  opts.callbacks.push_update_reference = on_push_update_reference;
  opts.callbacks.payload = &report;
  if (int rc = git_remote_push(remote->get(), &array, &opts); rc < 0) return libgit2_failure(rc);
  if (!report.rejected.empty()) {
    std::string text;
    for (const auto& r : report.rejected) text += (text.empty() ? "" : "; ") + r;
    return internal_error(text);
  }
  return LocalPush::kDone;
}

Result<std::vector<std::string>> local_branch_push_refspecs(git_repository* repo, std::string_view branch, bool force,
                                                            bool push_tags) {
  const std::string ref = "refs/heads/" + std::string(branch);
  std::vector<std::string> specs{(force ? "+" : "") + ref + ":" + ref};
  if (!push_tags) return specs;
  git_reference_iterator* raw = nullptr;
  if (int rc = git_reference_iterator_glob_new(&raw, repo, "refs/tags/*"); rc < 0) return libgit2_failure(rc);
  GitPtr<git_reference_iterator, git_reference_iterator_free> it(raw);
  const char* name = nullptr;
  int rc = 0;
  while ((rc = git_reference_next_name(&name, raw)) == 0) specs.emplace_back(name);
  if (rc != GIT_ITEROVER) return libgit2_failure(rc);
  return specs;
}

Result<> set_upstream_after_local_push(git_repository* repo, const std::filesystem::path& repo_dir,
                                       const std::string& remote_name, const std::string& branch) {
  git_config* raw = nullptr;
  if (int rc = git_repository_config(&raw, repo); rc < 0) return libgit2_failure(rc);
  ConfigPtr cfg(raw);
  git_config* local_raw = nullptr;
  if (int rc = git_config_open_level(&local_raw, raw, GIT_CONFIG_LEVEL_LOCAL); rc < 0) return libgit2_failure(rc);
  ConfigPtr local(local_raw);
  const std::string remote_key = "branch." + branch + ".remote", merge_key = "branch." + branch + ".merge";
  if (int rc = git_config_set_string(local_raw, remote_key.c_str(), remote_name.c_str()); rc < 0) return libgit2_failure(rc);
  const std::string merge = "refs/heads/" + branch;
  if (int rc = git_config_set_string(local_raw, merge_key.c_str(), merge.c_str()); rc < 0) return libgit2_failure(rc);
  auto remote = open_local_remote(repo, repo_dir, remote_name, Direction::kFetch);
  if (!remote) return std::move(remote).error();
  std::string spec = branch;
  char* specs[] = {spec.data()};
  git_strarray refspecs{specs, 1};
  if (int rc = git_remote_fetch(remote->get(), &refspecs, nullptr, nullptr); rc < 0) return libgit2_failure(rc);
  return success();
}

}  // namespace ostrel::git_core::sync
