#include "checkout/checkout.h"

#include <spdlog/spdlog.h>

#include "base/git_runner.h"
#include "base/libgit2.h"
#include "checkout/auto_stash.h"
#include "history/caches.h"
#include "ostrel/common/text.h"
#include "repo/head_state.h"
#include "restore/begun.h"
#include "status/engine.h"
#include "sync/operations.h"

namespace ostrel::git_core::checkout {
namespace {

constexpr std::string_view kRemotes = "refs/remotes/";
constexpr std::string_view kHeads = "refs/heads/";

bool reference_exists(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo, name.c_str()) < 0) {
    git_error_clear();
    return false;
  }
  git_reference_free(raw);
  return true;
}

bool local_branch_exists(git_repository* repo, const std::string& name) {
  git_reference* raw = nullptr;
  if (git_branch_lookup(&raw, repo, name.c_str(), GIT_BRANCH_LOCAL) < 0) {
    git_error_clear();
    return false;
  }
  git_reference_free(raw);
  return true;
}

}  // namespace

std::optional<RemoteCheckoutTarget> resolve_remote_checkout_target(git_repository* repo, std::string_view target) {
  std::string text(trim_unicode_white_space(target));
  if (text.empty()) return std::nullopt;
  std::string full;
  if (text.size() >= 13 && text.starts_with(kRemotes)) {
    full = text;
  } else {
    full = std::string(kRemotes) + text;
    if (!reference_exists(repo, full)) return std::nullopt;
  }
  std::string rest = full.substr(kRemotes.size());
  auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string local = rest.substr(slash + 1);
  if (local.empty() || local == "HEAD") return std::nullopt;
  return RemoteCheckoutTarget{full, local};
}

Result<std::vector<std::string>> build_checkout_args(git_repository* repo, std::string_view target, bool force,
                                                     bool create_branch) {
  if (auto refusal = refuse_option_name(trim_unicode_white_space(target), "Checkout target"))
    return invalid_argument(*refusal);
  std::vector<std::string> args{"checkout"};
  if (force) args.push_back("--force");
  const std::string sent(target);
  // libgit2 and git would read the target only up to a NUL: another revision than the one sent.
  if (sent.find('\0') != std::string::npos)
    return invalid_argument(create_branch ? refuse_branch_name(sent).value_or("")
                                          : "'" + git::escaped_name(sent) + "' is not a valid checkout target");
  if (create_branch) {
    if (auto remote = resolve_remote_checkout_target(repo, target)) {
      if (local_branch_exists(repo, remote->local_branch)) {
        args.push_back(remote->local_branch);
      } else {
        args.insert(args.end(), {"--track", "-b", remote->local_branch, remote->remote_ref});
      }
    } else {
      if (auto refusal = refuse_branch_name(sent)) return invalid_argument(*refusal);
      args.insert(args.end(), {"-b", sent});
    }
  } else if (sent.size() >= 11 && sent.starts_with(kHeads)) {
    std::string rest = sent.substr(kHeads.size());
    args.push_back(local_branch_exists(repo, rest) ? rest : sent);
  } else {
    Libgit2Error err;
    auto arg = repo::commitish_arg_for_repo(repo, sent, "checkout", &err);
    if (!arg) return invalid_argument(err.message);
    args.push_back(*arg);
  }
  // git 2.39's checkout takes no end-of-options marker; after "--" nothing is read as a path, so
  // a target naming a file is refused as a revision instead of overwriting that file.
  args.push_back("--");
  return args;
}

Result<std::string> checkout(ServiceContext& ctx, const sync::SyncSeams& seams, const std::filesystem::path& path,
                             std::string_view repo_id, const gitclient::v1::CheckoutRequest& req) {
  Libgit2Error err;
  auto repo = open_repository(path, &err);
  if (!repo) return internal_error("Failed to open repo: " + err.message);
  const std::string head_before = sync::head_commit_hex(repo->get());
  // The arguments come first: a target that is refused must not leave the changes stashed.
  auto args = build_checkout_args(repo->get(), req.target(), req.force(), req.create_branch());
  if (!args) return std::move(args).error();
  std::optional<std::string> stash_id;
  if (req.auto_stash()) {
    auto stashed = auto_stash_current_branch(ctx, path);
    if (stashed) {
      stash_id = std::move(*stashed);
    } else if (req.force()) {
      // A forced checkout would discard the very changes the stash was to keep.
      return failed_precondition("Auto-stash failed: " + stashed.error().message);
    } else {
      spdlog::warn("Auto-stash failed: {}", stashed.error().message);
    }
  }
  {
    // A forced checkout overwrites changed files: their bytes are kept for the undo of a checkout
    // that never finished.
    std::vector<std::string> changed;
    if (req.force()) {
      auto changes = status::collect_status_changes(ctx, repo->get());
      if (!changes) return std::move(changes).error();
      for (const auto& c : *changes) {
        changed.push_back(c.path().raw());
        if (!c.from_path().raw().empty()) changed.push_back(c.from_path().raw());
      }
    }
    // The target's commit: the last argument before "--", or the start point of a new branch.
    const std::string& named = (*args)[args->size() - 2];
    auto under_way = restore::RewriteUnderWay::begin(ctx, repo->get(), repo_id, "checkout",
                                                     {restore::commit_id_of(repo->get(), named)}, changed);
    if (!under_way) return std::move(under_way).error();
    if (auto r = run_git_command(ctx, path, *args); !r) return internal_error(r.error().message);
  }
  if (auto r = history::refresh_repo_ref_state(ctx, path, repo_id, "GIT.CHECKOUT_FAILED"); !r)
    spdlog::warn("Failed to refresh ref state after checkout: {}", r.error().message);
  if (req.auto_stash())
    if (auto r = auto_pop_target_branch(ctx, path, stash_id); !r)
      spdlog::warn("Auto-pop failed: {}", r.error().message);
  const std::string head_after = sync::head_commit_hex(repo->get());
  seams.schedule_environment_health_check(req.enable_hooks(), path, repo_id, head_before, head_after);
  return std::string("Checkout successful");
}

}  // namespace ostrel::git_core::checkout
