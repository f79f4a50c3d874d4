// Hooks of a repository through the hook service: the audit log (also under concurrent writers
// from several processes), the inventory, switching hooks without ever losing the user's own,
// the comparison with the sample (GNU diff and patch as oracles), hook runs under their limits,
// the pre-commit tool run for real with a private home, the hook rules, and proposed actions:
// proposed after HEAD moved, never run unless the user runs what was proposed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include <thread>

#include "hooks/audit.h"
#include "hooks/proposed_actions.h"
#include "hooks/rules.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "hooks/changes.h"
#include "hooks/inventory.h"
#include "hooks/runs.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/logging.h"
#include "repo/registry.h"
#include "service/hook_service.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/backend_server.h"

namespace fs = std::filesystem;
using namespace gitclient::v1;
using namespace ostrel::git_core;
using namespace ostrel::git_core::testing;

namespace {

const auto kHooksEnv = GitEnvironment().own_home().add();

std::string sha256sum(const fs::path& p) {
  CmdResult r = run({"sha256sum", p.string()});
  return r.out.substr(0, 64);
}

void make_script(const fs::path& file, const std::string& text, mode_t mode = 0755) {
  write(file, text);
  ::chmod(file.c_str(), mode);
}

struct HookFixture : RepoFixture {
  service::HookServiceImpl hooks{ctx};
  fs::path hooks_dir;
  HookFixture() {
    id = repo::register_repo(ctx, repo);
    hooks_dir = repo / ".git" / "hooks";
  }
  template <class Req>
  Req with_repo() {
    Req r;
    r.mutable_repo_id()->set_value(id);
    return r;
  }
  HookEntry set(HookKind kind, bool enabled, bool force = false) {
    auto req = with_repo<SetHookEnabledRequest>();
    req.set_kind(kind);
    req.set_enabled(enabled);
    req.set_force_refresh(force);
    HookEntry e;
    grpc::Status s = hooks.SetHookEnabled(nullptr, &req, &e);
    EXPECT_TRUE(s.ok()) << s.error_message();
    return e;
  }
  std::vector<HookAuditEntry> audit(std::uint32_t limit = 200) {
    auto req = with_repo<HookAuditRequest>();
    req.set_limit(limit);
    HookAuditResponse resp;
    EXPECT_TRUE(hooks.ListHookAudit(nullptr, &req, &resp).ok());
    return {resp.entries().begin(), resp.entries().end()};
  }
};

// ---- audit log ----

TEST(HooksAudit, RecordsReadBackPerRepositoryNewestLast) {
  TempDir tmp;
  fs::path run_dir = tmp.path / "run";
  hooks::record(run_dir, "a", "e1", nullptr);
  std::string text = slurp(run_dir / "audit" / "hooks.jsonl");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\"details\":null}"), std::string::npos) << text;
  EXPECT_EQ(text.find("{\"timestamp_unix\":"), 0u);

  fs::path log = run_dir / "audit" / "hooks.jsonl";
  // Hand-written lines: equal timestamps keep their order; the unusable ones are skipped, a line
  // that is not UTF-8 included, without hiding what follows it.
  for (const std::string line :
       {R"({"timestamp_unix":5,"repo_id":"b","event":"x5","details":{}})",
        R"({"timestamp_unix":3,"repo_id":"b","event":"x3a","details":1,"extra":true})",
        R"({"timestamp_unix":3,"repo_id":"b","event":"x3b","details":[]})", R"({"timestamp_unix":4,"repo_id":"b"})", "",
        "42", "{\"timestamp_unix\":9,\"repo_id\":\"b\",\"event\":\"bad\xff\",\"details\":1}",
        R"({"timestamp_unix":-1,"repo_id":"b","event":"neg","details":1})",
        R"({"timestamp_unix":1,"repo_id":"b","repo_id":"b","event":"dup","details":1})",
        R"({"timestamp_unix":1,"repo_id":"a","event":"other","details":1})",
        R"({"timestamp_unix":6,"repo_id":"b","event":"x6","details":null})"})
    hooks::append_audit_line(log, line);
  auto names = [](const std::vector<hooks::AuditRecord>& v) {
    std::vector<std::string> out;
    for (const auto& r : v) out.push_back(r.event);
    return out;
  };
  EXPECT_EQ(names(hooks::read(run_dir, "b", 200)), (std::vector<std::string>{"x3a", "x3b", "x5", "x6"}));
  EXPECT_EQ(names(hooks::read(run_dir, "b", 2)), (std::vector<std::string>{"x5", "x6"}));
  EXPECT_TRUE(hooks::read(run_dir, "b", 0).empty());
  EXPECT_TRUE(hooks::read(run_dir, "none", 10).empty());
  EXPECT_TRUE(hooks::read(tmp.path / "missing", "b", 10).empty());

  // A run directory inside a regular file: nothing written, no failure.
  write(tmp.path / "file", "x");
  hooks::record(tmp.path / "file" / "run", "a", "e", nullptr);
  EXPECT_EQ(slurp(tmp.path / "file"), "x");
}

TEST(HooksAudit, ConcurrentProcessesWriteWholeLines) {
  TempDir tmp;
  fs::path run_dir = tmp.path / "run";
  constexpr int kProcs = 6, kLines = 200;
  const std::string padding(3000, 'p');  // longer than a pipe's atomic write
  std::vector<pid_t> kids;
  for (int p = 0; p < kProcs; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < kLines; ++i) hooks::record(run_dir, "r", "e", {{"p", p}, {"i", i}, {"pad", padding}});
      ::_exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  }
  std::ifstream in(run_dir / "audit" / "hooks.jsonl");
  std::string line;
  std::set<std::pair<int, int>> seen;
  int count = 0;
  while (std::getline(in, line)) {
    auto rec = ostrel::formats::parse_hook_audit_line(line);
    ASSERT_TRUE(rec) << line.substr(0, 200);
    seen.insert({rec->details["p"].get<int>(), rec->details["i"].get<int>()});
    ++count;
  }
  EXPECT_EQ(count, kProcs * kLines);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcs * kLines));
  EXPECT_TRUE(fs::exists(hooks::audit_lock_path(run_dir / "audit" / "hooks.jsonl")));
}

// ---- inventory ----

TEST(HooksInventory, ListsKnownAndOtherHooksSorted) {
  HookFixture f;
  fs::remove_all(f.hooks_dir);
  auto inv = hooks::collect_hook_entries(f.ctx, f.repo);
  ASSERT_TRUE(inv.ok()) << inv.error().message;
  ASSERT_EQ(inv->hooks.size(), 5u);
  for (const auto& e : inv->hooks) {
    EXPECT_FALSE(e.enabled());
    EXPECT_FALSE(e.sample_available());
    EXPECT_EQ(e.sha256(), "");
    EXPECT_EQ(e.updated_at_unix(), 0u);
  }
  EXPECT_FALSE(fs::exists(f.hooks_dir)) << "listing creates nothing";

  fs::create_directories(f.hooks_dir / "sub");
  make_script(f.hooks_dir / "Apply-patch", "#!/bin/sh\n");
  make_script(f.hooks_dir / "prepare-commit-msg", "");
  write(f.hooks_dir / "pre-push.sample", "sample");
  write(f.hooks_dir / "pre-commit.disabled", "old");
  write(f.hooks_dir / "post-merge", std::string(5000, 'x'));
  write(f.repo / ".pre-commit-config.yml", "repos: []\n");
  inv = hooks::collect_hook_entries(f.ctx, f.repo);
  ASSERT_TRUE(inv.ok());
  std::vector<std::string> names;
  for (const auto& e : inv->hooks) names.push_back(e.name());
  EXPECT_EQ(names, (std::vector<std::string>{"Apply-patch", "commit-msg", "post-checkout", "post-merge", "pre-commit",
                                             "pre-push", "prepare-commit-msg"}));
  auto by_name = [&](const std::string& n) {
    for (const auto& e : inv->hooks)
      if (e.name() == n) return e;
    return HookEntry{};
  };
  EXPECT_EQ(by_name("prepare-commit-msg").kind(), HOOK_KIND_OTHER);
  EXPECT_TRUE(by_name("prepare-commit-msg").enabled());
  EXPECT_EQ(by_name("prepare-commit-msg").sha256(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_TRUE(by_name("pre-push").sample_available());
  EXPECT_FALSE(by_name("pre-push").enabled());
  EXPECT_FALSE(by_name("pre-commit").enabled());
  EXPECT_TRUE(by_name("pre-commit").managed_by_pre_commit());
  EXPECT_FALSE(by_name("pre-push").managed_by_pre_commit());
  EXPECT_EQ(by_name("post-merge").preview(), std::string(2048, 'x'));
  EXPECT_EQ(by_name("post-merge").sha256(), sha256sum(f.hooks_dir / "post-merge"));
  EXPECT_GT(by_name("post-merge").updated_at_unix(), 0u);
  EXPECT_EQ(hooks::truncate_preview(std::string(5000, 'x')), std::string(2048, 'x') + "\n\u2026");
  ASSERT_TRUE(inv->pre_commit_config);
  EXPECT_EQ(inv->pre_commit_config->filename(), ".pre-commit-config.yml");
  write(f.repo / ".pre-commit-config.yaml", "repos: []\n");
  EXPECT_EQ(hooks::find_pre_commit_config(f.repo)->filename(), ".pre-commit-config.yaml");
}

TEST(HooksInventory, FollowsTheFolderGitRunsHooksFrom) {
  HookFixture f;
  git(f.repo, {"config", "core.hooksPath", "ci/hooks"});
  HookEntry on = f.set(HOOK_KIND_POST_MERGE, true);
  EXPECT_EQ(fs::path(on.path()), f.repo / "ci" / "hooks" / "post-merge");
  EXPECT_TRUE(fs::exists(f.repo / "ci" / "hooks" / "post-merge"));
  EXPECT_FALSE(fs::exists(f.hooks_dir / "post-merge"));
}

// ---- service checks ----

TEST(HooksService, RequestChecks) {
  HookFixture f;
  HookEntry e;
  SetHookEnabledRequest set;
  EXPECT_EQ(f.hooks.SetHookEnabled(nullptr, &set, &e).error_message(), "repo_id is required");
  set.mutable_repo_id()->set_value("nope");
  set.set_kind(static_cast<HookKind>(7));
  grpc::Status s = f.hooks.SetHookEnabled(nullptr, &set, &e);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(s.error_message(), "repository not opened in this session");
  struct KindCase {
    int kind;
    const char* text;
  };
  for (const KindCase& c : {KindCase{0, "unsupported hook kind"}, KindCase{99, "unsupported hook kind"},
                            KindCase{6, "invalid kind"}, KindCase{-1, "invalid kind"}}) {
    auto req = f.with_repo<SetHookEnabledRequest>();
    req.set_kind(static_cast<HookKind>(c.kind));
    s = f.hooks.SetHookEnabled(nullptr, &req, &e);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << c.kind;
    EXPECT_EQ(s.error_message(), c.text) << c.kind;
    auto run = f.with_repo<RunHookRequest>();
    run.set_kind(static_cast<HookKind>(c.kind));
    RunHookResponse rr;
    EXPECT_EQ(f.hooks.RunHook(nullptr, &run, &rr).error_message(), c.text);
  }
  for (const char* name : {"../config", "a/b", "a\\b", "", "   ", ".."}) {
    HookDiffRequest d;
    d.mutable_repo_id()->set_value("unregistered");
    d.set_hook_name(name);
    HookDiffResponse dr;
    s = f.hooks.DiffHook(nullptr, &d, &dr);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << name;
    EXPECT_EQ(s.error_message(), "hook_name is invalid") << name;
  }
  for (const char* id : {"lint-ESLint", "lint-eslint "}) {
    auto req = f.with_repo<InstallHookSampleRequest>();
    req.set_sample_id(id);
    s = f.hooks.InstallSample(nullptr, &req, &e);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::NOT_FOUND);
    EXPECT_EQ(s.error_message(), "sample not found");
  }
  auto pc = f.with_repo<PreCommitRequest>();
  pc.set_action(static_cast<PreCommitAction>(3));
  OperationProgress op;
  s = f.hooks.ManagePreCommit(nullptr, &pc, &op);
  EXPECT_EQ(s.error_message(), "invalid action");
  EXPECT_TRUE(f.audit().empty()) << "refused requests record nothing";

  ListHooksRequest list;
  ListHooksResponse lr;
  EXPECT_EQ(f.hooks.ListHooks(nullptr, &list, &lr).error_message(), "repo_id is required");
  list.mutable_repo_id()->set_value(f.id);
  ASSERT_TRUE(f.hooks.ListHooks(nullptr, &list, &lr).ok());
  ASSERT_EQ(lr.samples_size(), 1);
  EXPECT_EQ(lr.samples(0).id(), "lint-eslint");
  EXPECT_FALSE(lr.has_pre_commit_config());

  // The audit listing needs no open repository, and clamps its limit to 1..200.
  for (int i = 0; i < 3; ++i) hooks::record(f.ctx.run_dir, "elsewhere", "e", {{"i", i}});
  HookAuditRequest a;
  a.mutable_repo_id()->set_value("elsewhere");
  HookAuditResponse ar;
  ASSERT_TRUE(f.hooks.ListHookAudit(nullptr, &a, &ar).ok());
  ASSERT_EQ(ar.entries_size(), 1);
  EXPECT_EQ(ar.entries(0).details_json(), "{\"i\":2}");
}

// ---- switching ----

TEST(HooksToggle, UsersHookSurvivesOffOnOff) {
  HookFixture f;
  fs::path hook = f.hooks_dir / "pre-commit";
  make_script(hook, "#!/bin/sh\necho mine\n");
  const std::string original = sha256sum(hook);

  HookEntry off = f.set(HOOK_KIND_PRE_COMMIT, false);
  EXPECT_FALSE(off.enabled());
  EXPECT_EQ(sha256sum(f.hooks_dir / "pre-commit.disabled"), original);
  HookEntry on = f.set(HOOK_KIND_PRE_COMMIT, true);
  EXPECT_TRUE(on.enabled());
  EXPECT_EQ(on.sha256(), original);
  EXPECT_EQ(sha256sum(hook), original);
  f.set(HOOK_KIND_PRE_COMMIT, false);
  EXPECT_EQ(sha256sum(f.hooks_dir / "pre-commit.disabled"), original);

  // Switching off over an older disabled copy keeps both.
  make_script(hook, "#!/bin/sh\necho newer\n");
  f.set(HOOK_KIND_PRE_COMMIT, false);
  EXPECT_EQ(slurp(f.hooks_dir / "pre-commit.disabled"), "#!/bin/sh\necho newer\n");
  int older = 0;
  for (const auto& e : fs::directory_iterator(f.hooks_dir)) {
    std::string n = e.path().filename().string();
    if (n.starts_with("pre-commit.") && n.ends_with(".disabled") && n != "pre-commit.disabled") {
      EXPECT_EQ(sha256sum(e.path()), original);
      ++older;
    }
  }
  EXPECT_EQ(older, 1);

  auto events = f.audit();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].event(), "hook.toggle");
  EXPECT_EQ(events[0].details_json(), R"({"enabled":false,"force_refresh":false,"hook":"pre-commit"})");
}

TEST(HooksToggle, SampleStubForceRefreshAndInstall) {
  HookFixture f;
  fs::remove_all(f.hooks_dir);
  fs::create_directories(f.hooks_dir);
  write(f.hooks_dir / "pre-push.sample", "#!/bin/sh\n# sample\n");
  HookEntry push = f.set(HOOK_KIND_PRE_PUSH, true);
  EXPECT_TRUE(push.enabled());
  EXPECT_TRUE(push.sample_available());
  EXPECT_EQ(push.sha256(), sha256sum(f.hooks_dir / "pre-push.sample"));
  struct stat st {};
  ASSERT_EQ(::stat((f.hooks_dir / "pre-push").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  HookEntry merge = f.set(HOOK_KIND_POST_MERGE, true);
  EXPECT_EQ(merge.preview(), hooks::kStubHookScript);

  // Present hook, no force: untouched. With force: replaced, the old one kept disabled.
  make_script(f.hooks_dir / "post-merge", "#!/bin/sh\necho own\n", 0700);
  f.set(HOOK_KIND_POST_MERGE, true);
  EXPECT_EQ(slurp(f.hooks_dir / "post-merge"), "#!/bin/sh\necho own\n");
  ASSERT_EQ(::stat((f.hooks_dir / "post-merge").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  f.set(HOOK_KIND_POST_MERGE, true, true);
  EXPECT_EQ(slurp(f.hooks_dir / "post-merge"), hooks::kStubHookScript);
  EXPECT_EQ(slurp(f.hooks_dir / "post-merge.disabled"), "#!/bin/sh\necho own\n");

  // Switching off an absent hook succeeds and records.
  f.set(HOOK_KIND_POST_CHECKOUT, false);
  EXPECT_FALSE(fs::exists(f.hooks_dir / "post-checkout"));

  // The sample install keeps a different pre-commit hook as its disabled copy.
  make_script(f.hooks_dir / "pre-commit", "#!/bin/sh\necho mine\n");
  auto req = f.with_repo<InstallHookSampleRequest>();
  req.set_sample_id("lint-eslint");
  HookEntry installed;
  ASSERT_TRUE(f.hooks.InstallSample(nullptr, &req, &installed).ok());
  EXPECT_EQ(installed.kind(), HOOK_KIND_PRE_COMMIT);
  EXPECT_TRUE(installed.enabled());
  EXPECT_EQ(slurp(f.hooks_dir / "pre-commit"), hooks::HOOK_SAMPLES[0].content);
  EXPECT_EQ(slurp(f.hooks_dir / "pre-commit.disabled"), "#!/bin/sh\necho mine\n");
  // Installing again changes nothing more.
  ASSERT_TRUE(f.hooks.InstallSample(nullptr, &req, &installed).ok());
  EXPECT_EQ(slurp(f.hooks_dir / "pre-commit.disabled"), "#!/bin/sh\necho mine\n");
}

// ---- comparison with the sample ----

TEST(HooksDiff, MatchesGnuDiffAndPatchesBack) {
  TempDir tmp;
  struct Case {
    std::string old_text, new_text;
  };
  std::string many;
  for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\n";
  std::string edited = many;
  edited.replace(edited.find("line 3\n"), 7, "changed 3\n");
  edited.replace(edited.find("line 20\n"), 8, "");
  edited += "tail";
  for (const Case& c : {Case{"", "a\nb\n"}, Case{"a\nb\n", ""}, Case{"a\nb\nc\n", "a\nB\nc\n"}, Case{"x", "x\n"},
                        Case{"x\n", "y"}, Case{many, edited}, Case{"a\n", "b\na\n"}}) {
    write(tmp.path / "original", c.old_text);
    write(tmp.path / "modified", c.new_text);
    std::string ours = hooks::unified_diff(c.old_text, c.new_text);
    CmdResult gnu = run({"diff", "-u", "--label", "original", "--label", "modified", "original", "modified"}, tmp.path);
    EXPECT_EQ(ours, gnu.out) << c.old_text << "|" << c.new_text;
    write(tmp.path / "patch.diff", ours);
    CmdResult patched = run({"patch", "-s", "-o", "out", "original", "patch.diff"}, tmp.path);
    EXPECT_EQ(patched.status, 0) << patched.err;
    EXPECT_EQ(slurp(tmp.path / "out"), c.new_text);
  }
  EXPECT_EQ(hooks::unified_diff("same\n", "same\n"), "--- original\n+++ modified\n");
}

TEST(HooksDiff, ThroughTheService) {
  HookFixture f;
  make_script(f.hooks_dir / "commit-msg", "#!/bin/sh\nexit 0\n");
  HookDiffRequest req = f.with_repo<HookDiffRequest>();
  req.set_hook_name("  commit-msg ");
  HookDiffResponse r;
  ASSERT_TRUE(f.hooks.DiffHook(nullptr, &req, &r).ok());
  EXPECT_TRUE(r.hook_exists());
  EXPECT_TRUE(r.sample_exists());
  EXPECT_EQ(r.hook_preview(), "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(r.diff(), hooks::unified_diff(slurp(f.hooks_dir / "commit-msg.sample"), "#!/bin/sh\nexit 0\n"));
  req.set_hook_name("nothing-here");
  ASSERT_TRUE(f.hooks.DiffHook(nullptr, &req, &r).ok());
  EXPECT_FALSE(r.hook_exists());
  EXPECT_FALSE(r.sample_exists());
  EXPECT_EQ(r.diff(), "--- original\n+++ modified\n");
  EXPECT_EQ(r.hook_preview(), "");
}

// ---- runs ----

TEST(HooksRun, OutcomesOfAHookRun) {
  HookFixture f;
  fs::path hook = f.hooks_dir / "pre-commit";
  struct Case {
    const char* name;
    std::string script;  // empty: no hook file
    mode_t mode;
    bool success;
    int exit_code;
    bool timed_out;
    std::string stderr_has;
  };
  // Only the case that must run out of time gets the short limit: on a busy machine a plain
  // shell script can take longer than 300 ms to start.
  hooks::RunLimits quick{std::chrono::milliseconds(300), 4096};
  hooks::RunLimits roomy{std::chrono::seconds(20), 4096};
  for (const Case& c : std::vector<Case>{
           {"absent", "", 0755, true, 0, false, "Hook not enabled"},
           {"ok reads empty input", "#!/bin/sh\ncat\necho done\n", 0755, true, 0, false, ""},
           {"exit 1", "#!/bin/sh\necho bad >&2\nexit 1\n", 0755, false, 1, false, "bad\n"},
           {"signal", "#!/bin/sh\nkill -KILL $$\n", 0755, false, -1, false, ""},
           {"no execute bit", "#!/bin/sh\nexit 0\n", 0644, false, -1, false, "Permission denied"},
           {"over the limit", "#!/bin/sh\nsleep 30 &\nwait\n", 0755, false, -1, true, ""},
           {"huge output", "#!/bin/sh\nhead -c 100000 /dev/zero | tr '\\0' a\necho END\n", 0755, true, 0, false, ""},
       }) {
    fs::remove(hook);
    if (!c.script.empty()) make_script(hook, c.script, c.mode);
    auto r = hooks::run_named_hook(f.ctx, f.repo, "pre-commit", c.timed_out ? quick : roomy);
    ASSERT_TRUE(r.ok()) << c.name;
    EXPECT_EQ(r->success(), c.success) << c.name;
    EXPECT_EQ(r->exit_code(), c.exit_code) << c.name;
    EXPECT_EQ(r->timed_out(), c.timed_out) << c.name;
    EXPECT_NE(r->stderr().find(c.stderr_has), std::string::npos) << c.name << ": " << r->stderr();
    if (std::string(c.name) == "huge output") {
      EXPECT_EQ(r->stdout().size(), 4096u);
      EXPECT_TRUE(r->stdout().ends_with("aaaEND\n"));
    }
    if (std::string(c.name) == "no execute bit") { EXPECT_EQ(r->message(), r->stderr()); }
    if (std::string(c.name) == "ok reads empty input") { EXPECT_EQ(r->stdout(), "done\n"); }
  }
}

TEST(HooksRun, ServiceRecordsRunsAndFailures) {
  HookFixture f;
  make_script(f.hooks_dir / "pre-push", "#!/bin/sh\nprintf 'x\\377y'\nenv\n");
  ::setenv("OSTREL_SERVICE_TOKEN", "secret-token", 1);
  auto req = f.with_repo<RunHookRequest>();
  req.set_kind(HOOK_KIND_PRE_PUSH);
  RunHookResponse r;
  ASSERT_TRUE(f.hooks.RunHook(nullptr, &req, &r).ok());
  ::unsetenv("OSTREL_SERVICE_TOKEN");
  EXPECT_TRUE(r.success());
  EXPECT_TRUE(r.stdout().starts_with("x\uFFFDy"));
  EXPECT_EQ(r.stdout().find("OSTREL_SERVICE_TOKEN"), std::string::npos);

  req.set_kind(HOOK_KIND_POST_MERGE);
  ASSERT_TRUE(f.hooks.RunHook(nullptr, &req, &r).ok());
  EXPECT_EQ(r.stderr(), "Hook not enabled");

  fs::remove_all(f.repo);
  grpc::Status s = f.hooks.RunHook(nullptr, &req, &r);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_TRUE(s.error_message().starts_with("HOOK.RUN_FAILED: post-merge -> ")) << s.error_message();

  auto events = f.audit();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event(), "hook.run");
  EXPECT_NE(events[0].details_json().find("\"exit_code\":0,\"hook\":\"pre-push\",\"success\":true,\"timed_out\":false"),
            std::string::npos)
      << events[0].details_json();
  EXPECT_EQ(events[1].details_json().find("\"duration_ms\":0"), 1u);
  EXPECT_EQ(events[2].event(), "hook.run.failed");
}

// ---- the pre-commit tool ----

// A private HOME and PRE_COMMIT_HOME for the tool, put back afterwards.
struct PreCommitTool : ::testing::Test, HookFixture {
  TempDir home;
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  PreCommitTool() {
    ::setenv("PRE_COMMIT_HOME", (home.path / "cache").c_str(), 1);
    ::setenv("HOME", home.path.c_str(), 1);
  }
  ~PreCommitTool() override {
    ::unsetenv("PRE_COMMIT_HOME");
    ::setenv("HOME", saved_home.c_str(), 1);
  }
  grpc::Status manage(int action, OperationProgress* op) {
    auto req = with_repo<PreCommitRequest>();
    req.set_action(static_cast<PreCommitAction>(action));
    return hooks.ManagePreCommit(nullptr, &req, op);
  }
};

TEST_F(PreCommitTool, InstallRunsTheToolsHookInGitCommit) {
  if (run({"sh", "-c", "command -v pre-commit"}).status != 0) GTEST_SKIP() << "pre-commit is not installed";
  write(
      repo / ".pre-commit-config.yaml",
      "repos:\n- repo: local\n  hooks:\n  - id: refuse\n    name: refuse\n    entry: sh -c 'echo refused-by-tool; exit 1'\n"
      "    language: system\n    pass_filenames: false\n    always_run: true\n");
  git(repo, {"add", ".pre-commit-config.yaml"});
  OperationProgress op;
  grpc::Status s = manage(0, &op);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(op.phase(), "pre-commit:unknown");
  s = manage(1, &op);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(op.phase(), "pre-commit:install");
  EXPECT_TRUE(op.done());
  EXPECT_EQ(op.percent(), 100u);
  CmdResult commit = run({"env", "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=" + empty_global_config(), "git", "-c",
                          "user.name=U", "-c", "user.email=u@x.org", "commit", "-m", "x"},
                         repo);
  EXPECT_NE(commit.status, 0);
  EXPECT_NE((commit.out + commit.err).find("refused-by-tool"), std::string::npos) << commit.out << commit.err;
  auto events = audit();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].details_json(), "{\"action\":2}");
  EXPECT_EQ(events[1].details_json(), "{\"action\":0}");
}

TEST_F(PreCommitTool, AutoupdateOfflineAndFailures) {
  if (run({"sh", "-c", "command -v pre-commit"}).status != 0) GTEST_SKIP() << "pre-commit is not installed";
  // A hook repository on disk with a newer tag.
  fs::path hook_repo = dir.path / "hookrepo";
  init_repo(hook_repo);
  commit_file(hook_repo, ".pre-commit-hooks.yaml", "- id: noop\n  name: noop\n  entry: 'true'\n  language: system\n",
              "one");
  git(hook_repo, {"tag", "v1"});
  commit_file(hook_repo, "x", "2", "two");
  git(hook_repo, {"tag", "v2"});
  write(repo / ".pre-commit-config.yaml",
        "repos:\n- repo: " + hook_repo.string() + "\n  rev: v1\n  hooks:\n  - id: noop\n");
  OperationProgress op;
  grpc::Status s = manage(2, &op);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(op.phase(), "pre-commit:update");
  EXPECT_NE(slurp(repo / ".pre-commit-config.yaml").find("rev: v2"), std::string::npos)
      << slurp(repo / ".pre-commit-config.yaml");

  // A configuration the tool refuses: its standard error is the failure.
  write(repo / ".pre-commit-config.yaml", "repos: [\n");
  s = manage(2, &op);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_NE(s.error_message().find(" -> pre-commit failed: "), std::string::npos) << s.error_message();

  // Without the tool on the search path.
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  ::setenv("PATH", (dir.path / "empty-bin").c_str(), 1);
  s = manage(1, &op);
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_TRUE(s.error_message().starts_with("HOOK.PRECOMMIT.ACTION_FAILED: " + repo.string() + " -> "))
      << s.error_message();
  EXPECT_EQ(audit().size(), 1u) << "failures record nothing";
}

// ---- hook rules ----

TEST(HooksRules, BuiltInRulesByRootFiles) {
  TempDir tmp;
  auto names = [&](std::vector<std::string> files) {
    fs::remove_all(tmp.path / "r");
    for (const auto& f : files) write(tmp.path / "r" / f, "");
    fs::create_directories(tmp.path / "r");
    std::vector<std::string> out;
    for (const auto& r : hooks::load_hook_rules(tmp.path / "r")) out.push_back(r.name + "=" + r.run);
    return out;
  };
  EXPECT_EQ(names({"yarn.lock", "package-lock.json", "package.json"}),
            (std::vector<std::string>{"Yarn Install=yarn install"}));
  EXPECT_EQ(names({"package.json"}), (std::vector<std::string>{"NPM Install=npm install"}));
  EXPECT_EQ(names({"requirements.txt", "Pipfile"}),
            (std::vector<std::string>{"Pip Install=pip install -r requirements.txt"}));
  EXPECT_EQ(names({"go.mod", "Gemfile", "composer.json"}),
            (std::vector<std::string>{"Bundle Install=bundle install", "Composer Install=composer install",
                                      "Go Mod Tidy=go mod tidy"}));
  EXPECT_TRUE(names({"README"}).empty());
  // A rules file, even an empty one, replaces the built-in rules.
  write(tmp.path / "r" / ".zazuvuro" / "hooks.json", "{}");
  write(tmp.path / "r" / "package.json", "");
  EXPECT_TRUE(hooks::load_hook_rules(tmp.path / "r").empty());
}

TEST(HooksRules, FileFormsAndRejections) {
  auto rules = hooks::parse_hook_rules(R"({"hooks":[{"name":"a","triggers":["x"],"run":"r","other":1}],"v":2})");
  ASSERT_TRUE(rules.ok()) << rules.error().message;
  EXPECT_EQ(*rules, (std::vector<hooks::HookRule>{{"a", {"x"}, "r", false}}));
  rules = hooks::parse_hook_rules(R"([[["a",["x","y"],"r",true]]])");
  ASSERT_TRUE(rules.ok()) << rules.error().message;
  EXPECT_EQ(*rules, (std::vector<hooks::HookRule>{{"a", {"x", "y"}, "r", true}}));
  EXPECT_TRUE(hooks::parse_hook_rules("[]")->empty());
  for (const char* bad :
       {R"({"hooks":[{"name":"a","triggers":["x"]}]})",
        R"({"hooks":[{"name":"a","triggers":["x"],"run":"r","auto":null}]})",
        R"({"hooks":[{"name":"a","name":"b","triggers":[],"run":"r"}]})", R"({"hooks":{}})", R"({"hooks":[]} x)", "{",
        R"({"hooks":[{"name":1,"triggers":[],"run":"r"}]})", "[[],[]]", "3"})
    EXPECT_FALSE(hooks::parse_hook_rules(bad).ok()) << bad;
  TempDir tmp;
  fs::create_directories(tmp.path / ".zazuvuro" / "hooks.json");
  write(tmp.path / "package.json", "");
  EXPECT_TRUE(hooks::load_hook_rules(tmp.path).empty());
}

TEST(HooksRules, GlobPatterns) {
  struct Case {
    const char* pattern;
    std::vector<std::string> paths;
    bool match;
  };
  for (const Case& c : std::vector<Case>{
           {"package.json", {"web/package.json", "README.md"}, false},
           {"**/package.json", {"web/package.json"}, true},
           {"**/package.json", {"package.json"}, true},
           {"Gemfile", {"gemfile"}, false},
           {"*.lock", {"tools/Gemfile.lock"}, true},
           {"*", {".env"}, true},
           {"src/**", {"src/a/b.c"}, true},
           {"src/**", {"srcx/a"}, false},
           {"a/**/b", {"a/b", "zzz"}, true},
           {"a/**/b", {"a/x/y/b"}, true},
           {"[a-c]?.txt", {"b1.txt"}, true},
           {"[!a-c]?.txt", {"b1.txt"}, false},
           {"a**", {"abc"}, false},
           {"***", {"abc"}, false},
           {"[abc", {"a"}, false},
           {"x", {}, false},
       })
    EXPECT_EQ(hooks::glob_match(c.pattern, c.paths), c.match) << c.pattern;
  std::string why;
  EXPECT_FALSE(hooks::glob_is_valid("a**", &why));
  EXPECT_FALSE(why.empty());
}

// ---- proposed actions ----

// A repository whose second commit changes package.json, a rules file with an automatic and a
// proposed rule, and fake programs on PATH that record their arguments.
struct ProposedActionFixture : HookFixture {
  service::RepositoryServiceImpl repo_svc{ctx};
  fs::path bin = dir.path / "bin";
  fs::path record = dir.path / "record";
  std::string before, after;
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ProposedActionFixture() {
    for (const char* prog : {"auto-setup", "npm", "yarn"})
      make_script(bin / prog,
                  "#!/bin/sh\necho \"" + std::string(prog) + " $*\" >> '" + record.string() + "'\necho out-$1\n");
    make_script(bin / "failing", "#!/bin/sh\necho printed\necho complaint >&2\nexit 1\n");
    ::setenv("PATH", (bin.string() + ":" + saved_path).c_str(), 1);
    write(repo / ".zazuvuro" / "hooks.json",
          R"({"hooks":[{"name":"Setup","triggers":["package.json"],"run":"auto-setup --all","auto":true},)"
          R"({"name":"Deps","triggers":["nothing","**/package.json"],"run":"npm ci \"a b\""},)"
          R"({"name":"Never","triggers":["docs/**"],"run":"yarn"}]})");
    before = commit_file(repo, "package.json", "{}");
    after = commit_file(repo, "package.json", "{\"x\":1}");
  }
  ~ProposedActionFixture() { ::setenv("PATH", saved_path.c_str(), 1); }
  grpc::Status run_action(const std::string& name, const std::string& run, RunProposedActionResponse* out) {
    auto req = with_repo<RunProposedActionRequest>();
    req.mutable_action()->set_name(name);
    req.mutable_action()->set_run(run);
    return repo_svc.RunProposedAction(nullptr, &req, out);
  }
};

TEST(HooksProposedActions, HealthCheckRunsNothingAndRunProposedActionRunsOnlyWhatWasProposed) {
  ProposedActionFixture f;
  auto sub = f.ctx.proposed_actions->subscribe(f.id);
  hooks::check_environment_health(f.ctx, f.repo, f.id, f.before, f.after);
  EXPECT_FALSE(fs::exists(f.record)) << "the automatic rule ran: " << slurp(f.record);
  auto n = sub->next(std::chrono::steady_clock::now() + std::chrono::seconds(5));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->repo_id().value(), f.id);
  // The firing rules in rule order, then the repository's guidance (no root ignore or attributes
  // file here).
  ASSERT_EQ(n->actions_size(), 4);
  EXPECT_EQ(n->actions(2).name(), "Add a repository .gitignore baseline");
  EXPECT_EQ(n->actions(3).name(), "Add a repository .gitattributes baseline");
  EXPECT_EQ(n->actions(0).name(), "Setup");
  EXPECT_EQ(n->actions(0).run(), "auto-setup --all");
  EXPECT_EQ(n->actions(0).category(), "environment");
  EXPECT_EQ(n->actions(0).severity(), "medium");
  EXPECT_EQ(n->actions(0).primary_label(), "Run");
  EXPECT_FALSE(n->actions(0).guide_only());
  EXPECT_EQ(n->actions(1).name(), "Deps");

  RunProposedActionResponse r;
  grpc::Status s = f.run_action("Setup", "auto-setup --all", &r);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_TRUE(r.success());
  EXPECT_EQ(r.message(), "Executed: Setup");
  EXPECT_EQ(r.stdout(), "out---all\n");
  EXPECT_EQ(slurp(f.record), "auto-setup --all\n");
  // Quotes are ordinary characters: the quoted argument arrives as two halves.
  ASSERT_TRUE(f.run_action("Deps", "npm ci \"a b\"", &r).ok());
  EXPECT_EQ(slurp(f.record), "auto-setup --all\nnpm ci \"a b\"\n");

  // A changed command, an unknown name, and a rule edited since it was shown run nothing.
  for (const auto& [name, run] : std::vector<std::pair<std::string, std::string>>{
           {"Setup", "auto-setup --all; rm -rf /"}, {"Made up", "npm install"}}) {
    s = f.run_action(name, run, &r);
    EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION) << name;
  }
  write(f.repo / ".zazuvuro" / "hooks.json",
        R"({"hooks":[{"name":"Setup","triggers":[],"run":"auto-setup --other"}]})");
  s = f.run_action("Setup", "auto-setup --all", &r);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(slurp(f.record), "auto-setup --all\nnpm ci \"a b\"\n");

  s = f.run_action("Guide", "  ", &r);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  EXPECT_EQ(s.error_message(), "This proposed action is guidance-only and does not have a runnable command.");
  RunProposedActionRequest bare;
  EXPECT_EQ(f.repo_svc.RunProposedAction(nullptr, &bare, &r).error_message(), "repo_id");
  bare.mutable_repo_id()->set_value("unknown");
  EXPECT_EQ(f.repo_svc.RunProposedAction(nullptr, &bare, &r).error_message(), "repo");
  bare.mutable_repo_id()->set_value(f.id);
  EXPECT_EQ(f.repo_svc.RunProposedAction(nullptr, &bare, &r).error_message(), "action");
}

TEST(HooksProposedActions, BuiltInRuleAndCommandOutcomes) {
  ProposedActionFixture f;
  fs::remove_all(f.repo / ".zazuvuro");
  // Without a rules file, the built-in rule runs its own command.
  RunProposedActionResponse r;
  grpc::Status s = f.run_action("NPM Install", "npm install", &r);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_EQ(slurp(f.record), "npm install\n");
  // An action sent to the stream (no rule of that name) may run as sent.
  f.ctx.proposed_actions->send(f.id, {hooks::proposed_action_from_rule({"Check", {}, "failing now", false})});
  s = f.run_action("Check", "failing now", &r);
  EXPECT_EQ(s.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(s.error_message(), "Command failed: exit status 1\nStdout: printed\n\nStderr: complaint\n");
  auto out = hooks::spawn_background_command(f.repo, " npm");
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error().message.starts_with("Failed to execute: ")) << out.error().message;
  out = hooks::spawn_background_command(f.repo, "sleep 30", {std::chrono::milliseconds(200), 100});
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error().message.starts_with("Command failed: stopped after its time limit")) << out.error().message;
  EXPECT_EQ(hooks::redact_command_line("git clone https://user:secret@host/x.git dir"),
            ostrel::redact_url("https://user:secret@host/x.git").insert(0, "git clone ") + " dir");
}

TEST(HooksProposedActions, RealGitLfsInstallAsAProposedAction) {
  ProposedActionFixture f;
  if (run({"git", "lfs", "version"}).status != 0) GTEST_SKIP() << "git-lfs is not installed";
  TempDir home;
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.path.c_str(), 1);
  write(f.repo / ".zazuvuro" / "hooks.json",
        R"({"hooks":[{"name":"LFS","triggers":[],"run":"git lfs install --local"}]})");
  RunProposedActionResponse r;
  grpc::Status s = f.run_action("LFS", "git lfs install --local", &r);
  ::setenv("HOME", saved_home.c_str(), 1);
  ASSERT_TRUE(s.ok()) << s.error_message();
  EXPECT_NE(slurp(f.repo / ".git" / "config").find("[filter \"lfs\"]"), std::string::npos);
}

TEST(HooksProposedActions, StreamsReplaceAndLeaveWithTheirClient) {
  ProposedActionFixture f;
  auto first = f.ctx.proposed_actions->subscribe(f.id);
  auto second = f.ctx.proposed_actions->subscribe(f.id);
  EXPECT_TRUE(first->closed());
  EXPECT_TRUE(f.ctx.proposed_actions->send(f.id, {}));
  auto empty = second->next(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->actions_size(), 0);
  f.ctx.proposed_actions->unsubscribe(f.id, second);
  EXPECT_FALSE(f.ctx.proposed_actions->send(f.id, {}));

  // Over gRPC: a client that goes away takes its stream out of the registry.
  ::setenv("OSTREL_SERVICE_TOKEN", "stream-test-token", 1);
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&f.repo_svc}, &port);
  {
    ostrel::RepositoryServiceClient client(ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
    grpc::ClientContext rpc_ctx;
    ProposedActionsRequest req = f.with_repo<ProposedActionsRequest>();
    std::unique_ptr<grpc::ClientReader<ProposedActionsNotification>> reader;
    client.call([&](auto& stub) {
      reader = stub.StreamProposedActions(&rpc_ctx, req);
      return grpc::Status::OK;
    });
    reader->WaitForInitialMetadata();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!f.ctx.proposed_actions->send(f.id, {hooks::proposed_action_from_rule({"A", {}, "npm", false})}) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    // The subscription's first guidance and the sent action arrive in either order.
    std::set<std::string> seen;
    ProposedActionsNotification n;
    while (seen.size() < 2 && reader->Read(&n)) seen.insert(n.actions_size() ? n.actions(0).name() : "");
    EXPECT_EQ(seen, (std::set<std::string>{"A", "Add a repository .gitignore baseline"}));
    rpc_ctx.TryCancel();
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline) gone = !f.ctx.proposed_actions->send(f.id, {});
  EXPECT_TRUE(gone);
  server->Shutdown();
  ::unsetenv("OSTREL_SERVICE_TOKEN");
}

}  // namespace
