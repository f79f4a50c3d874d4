/*
 * Chooses the adapter that serves a forge kind and host, and supplies the base class's refusals
 * and an adapter with built-in sample data. The registry is a map keyed by kind and normalised
 * host; look-ups lock it shared and changes lock it exclusively. A second mutex and a condition
 * variable hold look-ups back during an announced refresh: expect_refresh starts the wait and
 * replace_dynamic ends it. The two mutexes are never held together. Look-ups hand out shared
 * pointers, so an adapter still in use survives its removal from the map.
 */
#include "forge/adapter.h"

#include <mutex>

#include "forge/forge_text.h"
#include "ostrel/common/forge.h"

namespace ostrel::gateway::forge {

Error unsupported_operation(const std::string& operation, const std::string& adapter) {
  return {ErrorCode::kUnimplemented, operation + " is not supported by the " + adapter + " adapter"};
}

// name() is virtual, so the text carries the concrete adapter's name: merge on the sample adapter
// gives "merge is not supported by the sample adapter".
Error ForgeAdapter::unsupported(const char* operation) const { return unsupported_operation(operation, name()); }

Result<> ForgeAdapter::comment(const std::string&, const std::string&, const v1::CommentRequest&) const {
  return unsupported("comment");
}
Result<> ForgeAdapter::suggest(const std::string&, const std::string&, const v1::SuggestRequest&) const {
  return unsupported("suggest");
}
Result<> ForgeAdapter::review(const std::string&, const std::string&, const v1::ReviewRequest&) const {
  return unsupported("review");
}
Result<> ForgeAdapter::merge(const std::string&, const std::string&, const v1::MergeRequest&) const {
  return unsupported("merge");
}
Result<> ForgeAdapter::rerun_check(const std::string&, const std::string&) const { return unsupported("rerun_check"); }

std::string forge_display_name(int32_t forge) {
  switch (forge) {
    case 1: return "GitHub";
    case 2: return "GitLab";
    case 3: return "Bitbucket";
    case 4: return "Azure DevOps";
    case 5: return "Gitea";
    default: return "forge";
  }
}

std::shared_ptr<ForgeAdapters> ForgeAdapters::make_default() {
  return std::make_shared<ForgeAdapters>(std::make_shared<const MockForgeAdapter>());
}

ForgeAdapters::ForgeAdapters(std::shared_ptr<const ForgeAdapter> fallback) : fallback_(std::move(fallback)) {
  // The fallback is also stored as an ordinary entry. register_default with kind 0 replaces that
  // entry but leaves fallback_ as it was.
  adapters_[AdapterKey{0, ""}] = fallback_;
}

void ForgeAdapters::register_default(int32_t forge, std::shared_ptr<const ForgeAdapter> adapter) {
  std::unique_lock lock(mu_);
  // A later registration under the same key replaces the earlier one.
  adapters_[AdapterKey{forge, ""}] = std::move(adapter);
}

void ForgeAdapters::register_for_host(int32_t forge, const std::string& host,
                                      std::shared_ptr<const ForgeAdapter> adapter) {
  // Look-ups normalise the remote with the same function, which is what makes the keys meet. It is
  // done before locking to keep the lock short.
  std::string h = normalize_forge_host(host);
  std::unique_lock lock(mu_);
  adapters_[AdapterKey{forge, h}] = std::move(adapter);
}

// Goes from the most specific entry to the least: kind and host, any kind on that host, the kind's
// default, the universal entry, then fallback_. For kind 2 on git.example.com the keys are {2,
// host}, {0, host}, {2, ""} and {0, ""}.
std::shared_ptr<const ForgeAdapter> ForgeAdapters::adapter_for_remote(int32_t forge,
                                                                      const std::optional<std::string>& remote) const {
  std::string h = remote ? normalize_forge_host(*remote) : std::string();
  // The wait must come before mu_ is taken: replace_dynamic needs mu_ exclusively to finish the
  // refresh, and a look-up waiting with it held would block that until the limit.
  if (!wait_for_refresh())
    return std::make_shared<const RefusingAdapter>(
        Error{ErrorCode::kUnavailable, "the forge accounts are still loading; try again shortly"});
  std::shared_lock lock(mu_);
  if (!h.empty()) {
    if (auto it = adapters_.find({forge, h}); it != adapters_.end()) return it->second;
    if (auto it = adapters_.find({0, h}); it != adapters_.end()) return it->second;
  }
  if (auto it = adapters_.find({forge, ""}); it != adapters_.end()) {
    // Without a host there is nothing to check, so the kind's default serves. With one, the
    // adapter itself must accept it.
    if (h.empty() || it->second->serves_host(h)) return it->second;
    // A self-hosted remote must not reach the public forge with the public account's token.
    return std::make_shared<const RefusingAdapter>(
        failed_precondition("no " + forge_display_name(forge) + " account for " + h));
  }
  // Reached only when the kind has no default of its own.
  if (auto it = adapters_.find({0, ""}); it != adapters_.end()) return it->second;
  return fallback_;
}

void ForgeAdapters::clear_dynamic() {
  std::unique_lock lock(mu_);
  // erase returns the next element, so the iterator is advanced by hand only for the entry that is
  // kept.
  for (auto it = adapters_.begin(); it != adapters_.end();) {
    if (it->first.forge == 0 && it->first.host.empty()) ++it;
    else it = adapters_.erase(it);
  }
}

void ForgeAdapters::replace_dynamic(std::map<AdapterKey, std::shared_ptr<const ForgeAdapter>> entries) {
  std::unique_lock lock(mu_);
  auto universal = adapters_.find({0, ""});
  // The current universal entry overrides any the caller put under the same key.
  if (universal != adapters_.end()) entries[AdapterKey{0, ""}] = universal->second;
  // After the swap `entries` holds the old map, which lives until the function returns.
  adapters_.swap(entries);
  lock.unlock();
  {
    // The flag is cleared after the swap, so a woken look-up finds the new entries. Changing it
    // under the mutex means a look-up about to sleep can't miss the notification.
    std::lock_guard refresh(refresh_mu_);
    refresh_pending_ = false;
  }
  refreshed_.notify_all();
  // The old entries are released here, outside the lock.
}

// Calling it again while a refresh is pending restarts the limit from now.
void ForgeAdapters::expect_refresh(std::chrono::milliseconds limit) {
  std::lock_guard lock(refresh_mu_);
  refresh_pending_ = true;
  refresh_deadline_ = std::chrono::steady_clock::now() + limit;
}

// With no refresh pending this returns true at once, whatever the deadline. Once the deadline has
// passed with the refresh still pending, it returns false at once, so later look-ups are refused
// without a wait until replace_dynamic runs.
bool ForgeAdapters::wait_for_refresh() const {
  std::unique_lock lock(refresh_mu_);
  return refreshed_.wait_until(lock, refresh_deadline_, [this] { return !refresh_pending_; });
}

// Counts the universal entry too, so a new registry has size 1.
size_t ForgeAdapters::size() const {
  std::shared_lock lock(mu_);
  return adapters_.size();
}

namespace {

// `i` indexes the tables below and must be 0 to 2; `t` is the time the sample ages are counted
// back from.
v1::PullRequestDetail sample_pull(int i, uint64_t t) {
  static const char* ids[] = {"PR-101", "PR-102", "PR-103"};
  static const char* titles[] = {"feat: add telemetry toggle", "chore: refresh SDK fixtures",
                                 "fix: handle large diffs"};
  static const char* bodies[] = {"Add ability to toggle telemetry in UI", "Regenerate SDK fixtures after proto change",
                                 "Paginate and lazy-load hunks in diff view"};
  static const char* authors[] = {"alice", "bob", "alice"};
  static const v1::Forge forges[] = {v1::Forge(1), v1::Forge(2), v1::Forge(1)};
  v1::PullRequestDetail d;
  auto* s = d.mutable_summary();
  s->mutable_id()->set_value(ids[i]);
  s->mutable_id()->set_forge_hint(forges[i]);
  s->mutable_id()->set_remote("origin");
  s->mutable_repo_id()->set_value("demo-repo");
  s->set_forge(forges[i]);
  s->set_title(titles[i]);
  s->set_author(authors[i]);
  s->set_state(v1::PullRequestState(1));
  s->set_draft(i == 2);
  s->add_labels("frontend");
  s->add_labels("needs-review");
  s->set_comment_count(static_cast<uint32_t>(i * 2));
  s->set_commit_count(static_cast<uint32_t>(i + 1));
  // Unsigned field: a clock near the epoch cannot go below 0.
  uint64_t back = static_cast<uint64_t>(i) * 3600;
  // Each sample is an hour older than the one before: PR-103 was updated 7200 seconds before t.
  s->set_updated_unix(t > back ? t - back : 0);
  d.set_body(bodies[i]);
  d.set_head_sha("HEAD-" + std::to_string(i));
  d.set_base_sha("origin/main");
  d.add_reviewers("carol");
  auto* f1 = d.add_files();
  f1->set_path("src/app.tsx");
  f1->set_additions(12);
  f1->set_deletions(2);
  auto* f2 = d.add_files();
  f2->set_path("README.md");
  f2->set_additions(1);
  auto* th = d.add_threads();
  th->set_id("thread-1");
  th->set_resolved(false);
  th->mutable_anchor()->set_path("src/app.tsx");
  th->mutable_anchor()->set_line(42);
  th->mutable_anchor()->set_side(v1::AnchorSide(2));
  th->mutable_anchor()->set_sha("abc123");
  auto* c = th->add_comments();
  c->set_id("c-1");
  c->set_author("reviewer");
  c->set_body("Could we extract this?");
  c->set_created_unix(t);
  c->set_pending(false);
  return d;
}

// A `completed` of 0 means the check has not ended, as with the sample at 42 of 50 jobs.
v1::CiCheck sample_check(const char* id, const char* name, int state, const char* url, const char* summary,
                         uint64_t started, uint64_t completed) {
  v1::CiCheck c;
  c.set_id(id);
  c.set_name(name);
  c.set_state(state);
  c.mutable_target_url()->set_value(url);
  c.set_summary(summary);
  c.set_provider("GitHub Actions");
  c.set_started_unix(started);
  c.set_completed_unix(completed);
  return c;
}

// Stops at 0 where unsigned subtraction would wrap: minus(50, 120) is 0.
uint64_t minus(uint64_t t, uint64_t d) { return t > d ? t - d : 0; }

}  // namespace

// Times are fixed at construction, so the samples grow older as the process runs.
MockForgeAdapter::MockForgeAdapter() {
  uint64_t t = now_unix();
  for (int i = 0; i < 3; ++i) pull_requests_.push_back(sample_pull(i, t));
  t = now_unix();
  // The key is the repo and the reference joined by a colon, just as get_ci_checks builds it.
  ci_checks_["demo-repo:HEAD"] = {
      sample_check("lint", "Lint", 3, "https://ci.example.com/pipelines/1", "All lint checks passed", minus(t, 120),
                   minus(t, 60)),
      sample_check("tests", "Tests", 2, "https://ci.example.com/pipelines/2", "42/50 jobs completed", minus(t, 30), 0)};
}

// A pull request must pass every filter; 0 or an empty query turns one off. The query matches any
// part of the title or author regardless of case: "ALICE" finds PR-101 and PR-103 in demo-repo.
PullListResult MockForgeAdapter::list_pull_requests(const std::string& repo, const std::string& query,
                                                    int32_t state_filter, int32_t forge) const {
  std::string q = lower_unicode(query);
  std::vector<v1::PullRequestDetail> out;
  for (const auto& d : pull_requests_) {
    const auto& s = d.summary();
    if (s.repo_id().value() != repo) continue;
    if (forge != 0 && forge != s.forge()) continue;
    if (state_filter != 0 && state_filter != s.state()) continue;
    if (!q.empty() && lower_unicode(s.title()).find(q) == std::string::npos &&
        lower_unicode(s.author()).find(q) == std::string::npos)
      continue;
    out.push_back(d);
  }
  return out;
}

// Repo and id must both match exactly, case included.
PullDetailResult MockForgeAdapter::get_pull_request(const std::string& repo, const std::string& pr_id) const {
  for (const auto& d : pull_requests_)
    if (d.summary().repo_id().value() == repo && d.summary().id().value() == pr_id) return std::optional(d);
  return std::optional<v1::PullRequestDetail>();
}

CiChecksResult MockForgeAdapter::get_ci_checks(const std::string& repo, const std::string& reference) const {
  auto it = ci_checks_.find(repo + ":" + reference);
  // An unknown repo or reference is a success with no checks, not an error.
  if (it == ci_checks_.end()) return std::vector<v1::CiCheck>{};
  return it->second;
}

}  // namespace ostrel::gateway::forge
