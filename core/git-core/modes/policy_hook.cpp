/*
 * Checks one commit message, or the refs of one push, against a repository's stored policy and
 * turns the result into an exit status. run_policy_hook_with picks the check by its first
 * argument; a check returns nothing to let git go on, or a HookFailure that report prints before
 * giving status 1. Both checks load the policy first and return early when it holds no rule for
 * them, before reading the message file or the ref lines.
 */
#include "modes/policy_hook.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

#include "context/context.h"
#include "base/libgit2.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "policy/rules.h"
#include "policy/store.h"
#include "repo/registry.h"

namespace ostrel::git_core::modes {

namespace {

// A failure with an optional cause, printed the way the program prints every failure.
struct HookFailure {
  std::string message;
  std::optional<std::string> cause;
};

int report(std::ostream& err, const HookFailure& f) {
  err << "Error: " << f.message << "\n";
  if (f.cause) err << "\nCaused by:\n    " << *f.cause << "\n";
  return 1;
}

policy::StoredPolicy find_policy(const ServiceContext& ctx, const std::string& repo) {
  // A path that is not registered gets the default policy and not an error, so a hook in such a
  // repository does not block git.
  auto id = repo::find_repo_id_by_path(ctx, repo);
  if (!id) return {};
  return policy::load_policy_from_disk(ctx, *id);
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  // Text that is not UTF-8 counts as unset, so the caller moves on to its next source.
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

std::optional<HookFailure> check_commit_message(const ServiceContext& ctx, const std::string& repo_path,
                                                const std::string& message_path, std::ostream& err) {
  policy::StoredPolicy p = find_policy(ctx, repo_path);
  if (!p.enforce_dco && p.allowed_signers.empty()) return std::nullopt;
  // Cleared so that an old error is not reported as the cause. If read_file fails without setting
  // errno, EIO stands in, and the cause never reads as success.
  errno = 0;
  auto message = read_file(message_path);
  if (!message) return HookFailure{"reading commit message from " + message_path, std::strerror(errno ? errno : EIO)};
  if (!is_valid_utf8(*message))
    return HookFailure{"reading commit message from " + message_path, "stream did not contain valid UTF-8"};
  Libgit2Error open_err;
  auto repo = open_repository(repo_path, &open_err);
  if (!repo) return HookFailure{"opening repository at " + repo_path, libgit2_error_text(open_err)};
  gitclient::v1::CommitValidationRequest req;
  git_reference* head = nullptr;
  // Before the first commit HEAD has no reference to resolve. That is tolerated: the branch stays
  // unset, and the error is cleared because libgit2 would otherwise keep it as the thread's last
  // error.
  if (git_repository_head(&head, repo->get()) == 0) {
    ReferencePtr owned(head);
    const char* shorthand = git_reference_shorthand(head);
    if (shorthand && is_valid_utf8(shorthand)) req.set_branch(shorthand);
  } else {
    git_error_clear();
  }
  git_config* raw = nullptr;
  ConfigPtr config;
  if (git_repository_config(&raw, repo->get()) == 0) config.reset(raw);
  else git_error_clear();
  // The environment comes first because git lets these variables override user.email for a single
  // commit. With no source at all the signer is sent as an empty string.
  std::optional<std::string> signer = env_text("GIT_AUTHOR_EMAIL");
  if (!signer) signer = env_text("GIT_COMMITTER_EMAIL");
  if (!signer && config) {
    Buf buf;
    if (git_config_get_string_buf(&buf.b, config.get(), "user.email") == 0) signer = std::string(buf.b.ptr, buf.b.size);
    else git_error_clear();
  }
  req.set_signer(signer.value_or(""));
  int sign = 0;
  // In a commit-msg hook the commit does not exist yet, so there is no signature to look at; the
  // setting commit.gpgsign is taken instead. is_signed stays unset when the setting cannot be
  // read.
  if (config && git_config_get_bool(&sign, config.get(), "commit.gpgsign") == 0) req.set_is_signed(sign != 0);
  else git_error_clear();
  req.set_message(*message);
  req.set_has_signoff(policy::message_has_signoff(*message));
  auto violations = policy::evaluate_policy(p, req);
  if (violations.empty()) return std::nullopt;
  // All violations are printed here first, because the failure returned below names none of them.
  for (const auto& v : violations) {
    err << "Ostrel policy violation: " << v.message();
    if (!v.hint().empty()) err << " (" << v.hint() << ")";
    err << "\n";
  }
  return HookFailure{"Commit blocked by Ostrel policy", std::nullopt};
}

std::optional<HookFailure> check_push(const ServiceContext& ctx, const std::string& repo_path, std::istream& in) {
  policy::StoredPolicy p = find_policy(ctx, repo_path);
  if (p.protected_branches.empty()) return std::nullopt;
  std::string line;
  // Git gives a pre-push hook one line per ref: local ref, local object, remote ref, remote
  // object. The third field decides, since that is what changes on the remote: pushing
  // "refs/heads/x" to "refs/heads/main" is judged as "main".
  while (std::getline(in, line)) {
    if (!is_valid_utf8(line)) return HookFailure{"stream did not contain valid UTF-8", std::nullopt};
    std::string_view t = trim_unicode_white_space(line);
    if (t.empty()) continue;
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < t.size()) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < t.size() && t[j] != ' ' && t[j] != '\t') ++j;
      if (j > i) fields.push_back(t.substr(i, j - i));
      i = j;
    }
    if (fields.size() < 3) continue;
    std::string_view remote_ref = fields[2];
    // Tags and other refs outside refs/heads/ pass. The prefix is 11 characters long, so
    // "refs/heads/rel/1" is checked as "rel/1". The first protected branch ends the check, as one
    // refusal stops the whole push.
    if (!remote_ref.starts_with("refs/heads/")) continue;
    std::string branch(remote_ref.substr(11));
    if (policy::protected_pattern_for(p, branch))
      return HookFailure{"Push blocked: branch '" + branch + "' is protected by Ostrel policy.", std::nullopt};
  }
  // getline ends the loop alike at the end of input and on a read error. Only bad() tells them
  // apart, and a failed read must block the push, since refs may have gone unchecked.
  if (in.bad()) return HookFailure{"failed to read standard input", std::nullopt};
  return std::nullopt;
}

}  // namespace

int run_policy_hook_with(const std::vector<std::string>& args, std::istream& in, std::ostream& err) {
  if (args.empty()) return report(err, {"policy hook context is required", std::nullopt});
  const std::string& context = args[0];
  if (args.size() < 2) return report(err, {"repository path is required", std::nullopt});
  const std::string& repo = args[1];
  ServiceContext ctx;
  // Without a run directory no repository is registered: the default policy lets everything pass,
  // and the person is told why no policy was looked at.
  std::filesystem::path run_dir;
  if (auto run = ostrel_run_dir()) run_dir = *run;
  else err << "Ostrel policy: " << run.error().message << "; the default policy applies\n";
  init_context(ctx, run_dir);
  std::optional<HookFailure> failed;
  if (context == "commit-msg") {
    // Only commit-msg needs a third argument, so it is required here and not with the two above.
    if (args.size() < 3) return report(err, {"commit message path is required", std::nullopt});
    failed = check_commit_message(ctx, repo, args[2], err);
  } else if (context == "pre-push") {
    failed = check_push(ctx, repo, in);
  } else {
    return report(err, {"Unknown policy hook context: " + context, std::nullopt});
  }
  return failed ? report(err, *failed) : 0;
}

int run_policy_hook(int argc, char** argv) {
  std::vector<std::string> args;
  // Skips the program name and the mode word, so args[0] is the hook context.
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  return run_policy_hook_with(args, std::cin, std::cerr);
}

}  // namespace ostrel::git_core::modes
