// Opening and initialising repositories: both end in one registration that tunes the repository,
// assigns its id and collects the head and remotes of the answer.
#include <spdlog/spdlog.h>

#include "base/config_scan.h"
#include "repo/remote_config.h"
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "history/branch_index.h"
#include "repo/head_state.h"
#include "base/libgit2.h"
#include "policy/enforcement.h"
#include "repo/registry.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace ostrel::git_core::service {

namespace {

using gitclient::v1::OpenRepoResponse;

// Keys that make git's own status and log faster on large repositories.
bool configure_fast_git(git_repository* repo, std::string* error) {
  git_config* raw = nullptr;
  int rc = git_repository_config(&raw, repo);
  if (rc == 0) {
    ConfigPtr all(raw);
    git_config* local = nullptr;
    rc = git_config_open_level(&local, all.get(), GIT_CONFIG_LEVEL_LOCAL);
    if (rc == 0) {
      ConfigPtr own(local);
      git_config_set_bool(own.get(), "core.commitGraph", 1);
      git_config_set_bool(own.get(), "core.preloadIndex", 1);
      git_error_clear();
      return true;
    }
  }
  *error = libgit2_error_text(last_libgit2_error(rc));
  return false;
}

void collect_remotes(git_repository* repo, OpenRepoResponse* resp) {
  std::vector<std::string> names;
  if (list_remote_names(repo, &names) != 0) {
    git_error_clear();
    return;
  }
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo) != 0) {
    git_error_clear();
    return;
  }
  ConfigPtr cfg(raw);
  for (const std::string& name : names) {
    if (!is_valid_utf8(name)) continue;
    const repo::RemoteUrls urls = repo::remote_urls(raw, name);
    if (!urls.url && !urls.pushurl) continue;
    auto* out = resp->add_remotes();
    out->set_name(name);
    auto add_url = [&](const std::optional<std::string>& url) {
      if (!url || !is_valid_utf8(*url)) return;
      for (const auto& u : out->urls()) {
        if (u == *url) return;
      }
      out->add_urls(*url);
    };
    add_url(urls.url);
    add_url(urls.pushurl);
  }
}

void register_opened_repo(ServiceContext& ctx, const std::string& path, git_repository* repo, const char* fallback_head,
                          OpenRepoResponse* resp) {
  std::string why;
  if (!configure_fast_git(repo, &why)) spdlog::warn("Failed to configure fast git: {}", why);
  std::string id = repo::register_repo(ctx, path);
  history::BranchSequencer::warm_up(ctx, path, id);
  policy::sync_registered_repo(ctx, id);
  std::string head = repo::current_head_ref(ctx, repo);
  if (head.empty() && fallback_head) head = fallback_head;
  resp->mutable_repo_id()->set_value(id);
  if (!head.empty()) resp->mutable_head()->set_value(head);
  collect_remotes(repo, resp);
}

// The folder a repository is registered under: its working directory, so that "<tree>/.git"
// and "<tree>" are one repository with one id; the git folder for a bare repository, and for one
// whose core.worktree names a tree where this repository is not found again (no ".git" there, or
// another repository's).
std::string registration_path(git_repository* repo, const std::string& opened) {
  const char* workdir = git_repository_workdir(repo);
  if (!workdir) return opened;
  std::string tree = repo::canonicalize_repo_path(std::filesystem::path(workdir).lexically_normal().parent_path());
  if (tree == opened) return tree;
  auto again = open_repository(tree);
  if (!again || repo::canonicalize_repo_path(git_repository_path(again->get())) !=
                    repo::canonicalize_repo_path(git_repository_path(repo)))
    return opened;
  return tree;
}

// The canonical path and libgit2's text, each bounded: libgit2 repeats the path, and an error
// text past gRPC's metadata limit would reach the client as another failure.
Error bounded_git_failure(std::string_view code, std::string_view path, const Libgit2Error& err) {
  return git_failure(code, bounded_quote(path), bounded_quote(libgit2_error_text(err), 1024));
}

}  // namespace

grpc::Status RepositoryServiceImpl::OpenRepo(Ctx*, const gitclient::v1::OpenRepoRequest* req, OpenRepoResponse* resp) {
  if (auto refused = refuse_request_path(req->path())) return *refused;
  std::string canonical = repo::canonicalize_repo_path(req->path());
  spdlog::info("Opening repo at: {}", bounded_quote(canonical));
  Libgit2Error err;
  auto repo = open_repository(canonical, &err);
  if (!repo) {
    grpc::Status failed = git_status(bounded_git_failure("GIT.REPO.OPEN_FAILED", canonical, err));
    // No folder named is the caller's mistake: the open's own text, with the caller's code.
    if (req->path().empty())
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, failed.error_message(), failed.error_details());
    return failed;
  }
  register_opened_repo(ctx_, registration_path(repo->get(), canonical), repo->get(), nullptr, resp);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::InitRepo(Ctx*, const gitclient::v1::InitRepoRequest* req, OpenRepoResponse* resp) {
  if (auto refused = refuse_request_path(req->path())) return *refused;
  if (req->path().empty()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "path is required");
  std::string path = repo::canonicalize_repo_path(req->path());
  spdlog::info("Initializing repo at: {}", bounded_quote(path));
  ensure_libgit2();
  git_repository_init_options opts = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  opts.flags = GIT_REPOSITORY_INIT_MKPATH | GIT_REPOSITORY_INIT_EXTERNAL_TEMPLATE;
  opts.initial_head = "main";
  git_repository* raw = nullptr;
  int rc = git_repository_init_ext(&raw, path.c_str(), &opts);
  if (rc != 0) return git_status(bounded_git_failure("GIT.REPO.INIT_FAILED", path, last_libgit2_error(rc)));
  RepoPtr repo(raw);
  register_opened_repo(ctx_, registration_path(repo.get(), path), repo.get(), "refs/heads/main", resp);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
