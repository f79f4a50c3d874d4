#include "hooks/proposed_actions.h"

#include <spdlog/spdlog.h>

#include <cstring>

#include "base/git_runner.h"
#include "base/text.h"
#include "hooks/rules.h"
#include "hygiene/guidance.h"
#include "repo/leftovers.h"
#include "repo/registry.h"
#include "ostrel/common/logging.h"
#include "ostrel/common/process.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace fs = std::filesystem;

namespace ostrel::git_core::hooks {

namespace {

// How many sent actions per repository are remembered for RunProposedAction.
constexpr std::size_t kSentMemory = 200;

bool same_action(const gitclient::v1::ProposedAction& a, const gitclient::v1::ProposedAction& b) {
  return a.name() == b.name() && a.run() == b.run();
}

std::vector<std::string> split_white(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (i < s.size()) {
    while (i < s.size() && white(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !white(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::optional<gitclient::v1::ProposedActionsNotification> ProposedActionSubscription::next(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mu_);
  cv_.wait_until(lock, deadline, [&] { return closed_ || !queue_.empty(); });
  if (queue_.empty()) return std::nullopt;
  auto n = std::move(queue_.front());
  queue_.pop_front();
  cv_.notify_all();
  return n;
}

bool ProposedActionSubscription::put(gitclient::v1::ProposedActionsNotification n) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return closed_ || queue_.size() < kProposedActionQueueLimit; });
  if (closed_) return false;
  queue_.push_back(std::move(n));
  cv_.notify_all();
  return true;
}

void ProposedActionSubscription::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

bool ProposedActionSubscription::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

std::shared_ptr<ProposedActionSubscription> ProposedActionStreams::subscribe(const std::string& repo_id) {
  auto sub = std::make_shared<ProposedActionSubscription>();
  std::shared_ptr<ProposedActionSubscription> old;
  {
    std::lock_guard lock(mu_);
    old = std::exchange(subs_[repo_id], sub);
  }
  if (old) old->close();
  return sub;
}

void ProposedActionStreams::unsubscribe(const std::string& repo_id,
                                        const std::shared_ptr<ProposedActionSubscription>& sub) {
  {
    std::lock_guard lock(mu_);
    auto it = subs_.find(repo_id);
    if (it != subs_.end() && it->second == sub) subs_.erase(it);
  }
  sub->close();
}

bool ProposedActionStreams::send(const std::string& repo_id,
                                 const std::vector<gitclient::v1::ProposedAction>& actions) {
  std::shared_ptr<ProposedActionSubscription> sub;
  {
    std::lock_guard lock(mu_);
    auto& remembered = sent_[repo_id];
    for (const auto& a : actions) {
      std::erase_if(remembered, [&](const auto& r) { return same_action(r, a); });
      remembered.push_back(a);
    }
    if (remembered.size() > kSentMemory)
      remembered.erase(remembered.begin(), remembered.end() - static_cast<std::ptrdiff_t>(kSentMemory));
    auto it = subs_.find(repo_id);
    if (it != subs_.end()) sub = it->second;
  }
  if (!sub) return false;
  gitclient::v1::ProposedActionsNotification n;
  n.mutable_repo_id()->set_value(repo_id);
  for (const auto& a : actions) *n.add_actions() = a;
  // The registry's lock is not held while waiting for room.
  if (sub->put(std::move(n))) return true;
  unsubscribe(repo_id, sub);
  return false;
}

std::vector<gitclient::v1::ProposedAction> ProposedActionStreams::sent(const std::string& repo_id) const {
  std::lock_guard lock(mu_);
  auto it = sent_.find(repo_id);
  return it == sent_.end() ? std::vector<gitclient::v1::ProposedAction>{} : it->second;
}

void send_proposed_actions(ServiceContext& ctx, const std::string& repo_id,
                           const std::vector<gitclient::v1::ProposedAction>& actions) {
  if (!ctx.proposed_actions || !ctx.proposed_actions->send(repo_id, actions))
    spdlog::info("No active UI listener for proposed actions for repo {}", repo_id);
}

void check_environment_health(ServiceContext& ctx, const fs::path& repo, const std::string& repo_id,
                              const std::string& before, const std::string& after) {
  spdlog::info("Running environment health check for {} ({} -> {})", repo_id, before, after);
  GitRun diff;
  diff.args = {"diff", "--name-only", "--no-renames", "--end-of-options", before, after};
  diff.cwd = repo;
  diff.read_only = true;
  GitResult listed = run_git(ctx, diff);
  if (!listed.ok()) {
    spdlog::warn("Failed to get changed files for health check: git diff failed: {}", listed.error);
    return;
  }
  std::vector<std::string> changed;
  for (std::string_view line : split_lines(listed.out))
    if (!line.empty()) changed.emplace_back(line);
  std::vector<gitclient::v1::ProposedAction> actions;
  for (const HookRule& rule : load_hook_rules(repo)) {
    bool fires = false;
    for (const auto& trigger : rule.triggers) {
      if (glob_match(trigger, changed)) {
        fires = true;
        break;
      }
    }
    // An automatic rule is proposed like any other: its command comes from repository content.
    if (fires) actions.push_back(proposed_action_from_rule(rule));
  }
  for (auto& a : hygiene::collect_repo_guidance_actions(repo, changed)) actions.push_back(std::move(a));
  if (actions.empty()) return;
  spdlog::info("Proposing interactive actions to UI for repo {}", repo_id);
  send_proposed_actions(ctx, repo_id, actions);
}

void send_initial_guidance(ServiceContext& ctx, const fs::path& repo, const std::string& repo_id) {
  ctx.background.post([&ctx, repo, repo_id](std::stop_token) {
    // What a killed service left in the repository comes first: it needs the person before any advice.
    std::vector<gitclient::v1::ProposedAction> actions;
    if (ctx.recovery) actions = repo::recovery_actions(ctx.recovery->current(repo_id, repo));
    for (auto& a : hygiene::collect_repo_guidance_actions(repo, {})) actions.push_back(std::move(a));
    if (!actions.empty()) send_proposed_actions(ctx, repo_id, actions);
  });
}

void schedule_environment_health_check(ServiceContext& ctx, bool enable_hooks, const fs::path& repo,
                                       std::string_view repo_id, std::string_view before, std::string_view after) {
  if (!enable_hooks || before == after) return;
  ctx.background.post([&ctx, repo, id = std::string(repo_id), b = std::string(before),
                       a = std::string(after)](std::stop_token) { check_environment_health(ctx, repo, id, b, a); });
}

std::string redact_command_line(std::string_view line) {
  std::string out;
  std::size_t i = 0;
  while (i < line.size()) {
    std::size_t j = line.find_first_of(" \t", i);
    if (j == std::string_view::npos) j = line.size();
    std::string word(line.substr(i, j - i));
    out += word.find("://") != std::string::npos ? redact_url(word) : word;
    if (j < line.size()) out += line[j];
    i = j + 1;
  }
  return out;
}

Result<CommandOutput> spawn_background_command(const fs::path& repo, const std::string& line, const RunLimits& limits) {
  auto space = line.find(' ');
  std::string program = space == std::string::npos ? line : line.substr(0, space);
  std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  const std::string shown = redact_command_line(line);
  spdlog::info("Executing background command: {}", shown);
  ProcessRun run;
  run.argv.push_back(program);
  for (auto& a : split_white(rest)) run.argv.push_back(std::move(a));
  // A proposed command (an install, a tidy) works on the tree's files: it runs in the tree, not in a
  // git folder registered in its place.
  run.cwd = repo::tree_root_of(repo);
  run.time_limit = limits.time;
  run.output_limit = limits.output;
  if (program.empty()) {
    spdlog::warn("Failed to execute background command '{}': {}", shown, std::strerror(ENOENT));
    return internal_error(std::string("Failed to execute: ") + std::strerror(ENOENT));
  }
  ProcessResult p = run_process(run);
  if (!p.started) {
    spdlog::warn("Failed to execute background command '{}': {}", shown, std::strerror(p.start_errno));
    return internal_error(std::string("Failed to execute: ") + std::strerror(p.start_errno));
  }
  CommandOutput out{lossy_utf8(p.out), lossy_utf8(p.err)};
  if (p.exit_code == 0 && p.term_signal == 0 && !p.timed_out) {
    spdlog::info("Background command '{}' succeeded.", shown);
    return out;
  }
  std::string status = p.timed_out     ? "stopped after its time limit"
                       : p.term_signal ? "signal " + std::to_string(p.term_signal)
                                       : "exit status " + std::to_string(p.exit_code);
  spdlog::warn("Background command '{}' failed with status: {}", shown, status);
  return internal_error("Command failed: " + status + "\nStdout: " + out.out + "\nStderr: " + out.err);
}

Result<std::string> proposed_command(ServiceContext& ctx, const fs::path& repo, const std::string& repo_id,
                                     const gitclient::v1::ProposedAction& action) {
  // A current rule of that name decides, then the current guidance; an action sent to the stream
  // only when neither has it.
  std::optional<std::string> proposed;
  for (const HookRule& rule : load_hook_rules(repo)) {
    if (rule.name == action.name()) {
      proposed = rule.run;
      break;
    }
  }
  if (!proposed) {
    for (const auto& current : hygiene::collect_repo_guidance_actions(repo, {})) {
      if (current.name() == action.name()) {
        proposed = current.run();
        break;
      }
    }
  }
  if (!proposed && ctx.proposed_actions) {
    for (const auto& sent : ctx.proposed_actions->sent(repo_id))
      if (sent.name() == action.name() && sent.run() == action.run()) proposed = sent.run();
  }
  if (!proposed || *proposed != action.run())
    return failed_precondition(
        "This action is not proposed for this repository now, or it changed since it was shown; nothing was run. "
        "Review the current proposals and run one of them.");
  return *proposed;
}

}  // namespace ostrel::git_core::hooks
