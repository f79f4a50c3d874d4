// Identity and signing settings, globally or per repository.
#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "config/config_files.h"
#include "config/settings.h"
#include "base/libgit2.h"
#include "repo/registry.h"
#include "base/text.h"
#include "ostrel/common/text.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// The text comes from libgit2's last error, which a later libgit2 call may replace, so call this
// straight after the failing one.
grpc::Status global_error(std::string_view prefix, int rc) {
  return {grpc::StatusCode::INTERNAL, std::string(prefix) + libgit2_error_text(last_libgit2_error(rc))};
}

constexpr std::string_view kGlobalRead = "GIT.CONFIG.READ_FAILED: global config -> ";
constexpr std::string_view kGlobalWrite = "GIT.CONFIG.WRITE_FAILED: global config -> ";

// Opens the repository at path and then its configuration. out takes ownership only on success; on
// either failure it keeps what it held and the status tells why.
grpc::Status repo_config(const std::filesystem::path& path, ConfigPtr* out) {
  auto repo = open_repository_or_fail(path);
  if (!repo) return bounded_status(git_status(std::move(repo).error()));
  git_config* cfg = nullptr;
  if (int rc = config::open_git_config(&cfg, repo->get()); rc < 0)
    return bounded_status(git_status(git_failure("GIT.CONFIG.READ_FAILED", path.string(), last_libgit2_error(rc))));
  out->reset(cfg);
  return grpc::Status::OK;
}

}  // namespace

// With a repo_id the answer is built from that repository's configuration, without one from a
// configuration opened with no repository. The flag given to build_config_response tells the two
// apart.
grpc::Status RepositoryServiceImpl::GetConfig(Ctx*, const GetConfigRequest* req, GetConfigResponse* resp) {
  ensure_libgit2();
  if (req->has_repo_id()) {
    RepoRef ref;
    if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
    ConfigPtr cfg;
    if (auto st = repo_config(ref.path, &cfg); !st.ok()) return st;
    *resp = config::build_config_response(cfg.get(), true);
    return grpc::Status::OK;
  }
  git_config* raw = nullptr;
  if (int rc = config::open_git_config(&raw, nullptr); rc < 0) return global_error(kGlobalRead, rc);
  // Wrapped only after the open succeeded; from here the handle is released on every way out.
  ConfigPtr cfg(raw);
  *resp = config::build_config_response(cfg.get(), false);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::SetConfig(Ctx*, const SetConfigRequest* req, GetConfigResponse* resp) {
  ensure_libgit2();
  // A proto3 enum field can carry numbers the schema does not name, so the value is compared as an
  // int: both the unset scope and an unknown number are refused.
  int scope = static_cast<int>(req->scope());
  if (scope != CONFIG_SCOPE_GLOBAL && scope != CONFIG_SCOPE_REPOSITORY)
    return {grpc::StatusCode::INVALID_ARGUMENT, "scope is required"};
  bool global = scope == CONFIG_SCOPE_GLOBAL;
  ConfigPtr cfg;
  // Declared outside the branches because write_error and the final read use its path; it stays
  // empty for the global scope, where neither looks at it.
  RepoRef ref;
  if (global) {
    // The file `git config --global` writes (GIT_CONFIG_GLOBAL when set).
    auto file = config::global_config_write_file();
    if (!file)
      return {grpc::StatusCode::INTERNAL, std::string(kGlobalWrite) + "no global configuration file (HOME is not set)"};
    // Opens this one file alone, not the stack of configuration levels, so the writes below can
    // land nowhere else.
    git_config* level = nullptr;
    if (int rc = git_config_open_ondisk(&level, file->c_str()); rc < 0) return global_error(kGlobalWrite, rc);
    cfg.reset(level);
  } else {
    if (!req->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required for repository config"};
    if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
    if (auto st = repo_config(ref.path, &cfg); !st.ok()) return st;
  }
  // Names the target of a failed write according to scope. It reads the last libgit2 error, so it
  // has to run right after the call that gave rc.
  auto write_error = [&](int rc) {
    return global ? global_error(kGlobalWrite, rc)
                  : git_status(git_failure("GIT.CONFIG.WRITE_FAILED", ref.path.string(), last_libgit2_error(rc)));
  };
  // A reset removes the identity keys at the chosen scope and ignores the name, email and signing
  // fields of the request. A key that is already absent is no error.
  if (req->reset_to_inherited()) {
    for (std::string_view key : config::kIdentityKeys)
      if (int rc = config::remove_config_key_if_present(cfg.get(), std::string(key).c_str()); rc < 0)
        return write_error(rc);
  } else {
    // Trimmed before the checks, so " Ann " is stored as "Ann", and a name of spaces alone becomes
    // empty and is refused before anything is written.
    std::string name = std::string(trim_unicode_white_space(req->user_name())),
                email = std::string(trim_unicode_white_space(req->user_email()));
    if (name.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "user_name is required"};
    if (email.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "user_email is required"};
    if (int rc = git_config_set_string(cfg.get(), "user.name", name.c_str()); rc < 0) return write_error(rc);
    if (int rc = git_config_set_string(cfg.get(), "user.email", email.c_str()); rc < 0) return write_error(rc);
    // Three outcomes: 1 means the signing format was not accepted and is the caller's mistake, a
    // negative value is a libgit2 failure, and anything else goes on to the reply.
    int rc = config::update_signing_config(cfg.get(), req->commit_signing_enabled(), req->tag_signing_enabled(),
                                           req->signing_format(), req->signing_key());
    if (rc == 1) return {grpc::StatusCode::INVALID_ARGUMENT, std::string(config::kSigningFormatError)};
    if (rc < 0) return write_error(rc);
  }
  // The global reply is built from the handle just written, so it shows that one file's settings.
  if (global) {
    *resp = config::build_config_response(cfg.get(), false);
    return grpc::Status::OK;
  }
  // The repository reply opens the configuration anew instead of using the handle that wrote, so
  // it shows the settings as a later GetConfig would read them.
  ConfigPtr fresh;
  if (auto st = repo_config(ref.path, &fresh); !st.ok()) return st;
  *resp = config::build_config_response(fresh.get(), true);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
