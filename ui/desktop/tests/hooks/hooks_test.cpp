// Hook commands through the harness on real repositories, the hooks folder read directly as the
// oracle; the audit log's clear and export on planted files, with a second process appending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "support/session.h"
#include "support/support.h"

namespace ostrel::desktop::test {
namespace {

namespace fs = std::filesystem;
using commands::Json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Permissions are added to those the file already has. git runs a hook only when its file is
// executable, so a hook meant to run needs the flag.
void put(const fs::path& p, const std::string& text, bool executable = false) {
  write_file(p, text);
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

class HookCommands : public SessionSuite {};

// Reading with a blank id answers an empty result, while commands that act on a repository refuse
// it with a text. The id "r" belongs to no opened repository, so its cases show that the arguments
// are checked before a repository is needed.
TEST_F(HookCommands, BlankIdsAndBadArgumentsAnswerBeforeAnythingIsSent) {
  Session& s = *session;
  Reply list = s.call("rpc_hooks_list", Json{{"repoId", "  "}});
  ASSERT_TRUE(list.ok()) << *list.error;
  EXPECT_EQ(list.result.dump(), R"({"hooks":[],"has_pre_commit_config":false,"pre_commit_path":null,"samples":[]})");
  Reply audit = s.call("rpc_hooks_list_audit", Json{{"repoId", ""}});
  ASSERT_TRUE(audit.ok());
  EXPECT_EQ(audit.result, Json::array());
  struct Case {
    const char* cmd;
    Json args;
    std::string error;
  };
  // The first diff case leaves both arguments blank and expects the repository's text, which fixes
  // the order of the checks: id first, then hook name. Types are not converted either: "1" is no
  // i32 and "true" is no boolean.
  const Case cases[] = {
      {"rpc_hooks_run", Json{{"repoId", " "}, {"kind", 0}}, "A repository must be open before managing hooks."},
      {"rpc_hooks_diff", Json{{"repoId", ""}, {"hookName", ""}}, "Open a repository before diffing hooks."},
      {"rpc_hooks_diff", Json{{"repoId", "r"}, {"hookName", "\t"}}, "Select a hook before diffing it."},
      {"rpc_hooks_set_enabled", Json{{"repoId", ""}, {"kind", 1}, {"enabled", true}},
       "A repository must be open before managing hooks."},
      {"rpc_hooks_install_sample", Json{{"repoId", ""}, {"sampleId", "x"}},
       "A repository must be open before managing hooks."},
      {"rpc_hooks_manage_pre_commit", Json{{"repoId", " "}, {"action", 1}},
       "A repository must be open before managing pre-commit."},
      {"rpc_hooks_clear_audit", Json{{"repoId", " "}}, "hooks.error.repoRequired"},
      {"rpc_hooks_export_audit", Json{{"repoId", ""}}, "hooks.error.repoRequired"},
      {"rpc_hooks_run", Json{{"repoId", "r"}, {"kind", "1"}},
       "invalid args `kind` for command `rpc_hooks_run`: invalid type: string \"1\", expected i32"},
      {"rpc_hooks_diff", Json{{"repoId", "r"}},
       "invalid args `hookName` for command `rpc_hooks_diff`: command rpc_hooks_diff missing required key hookName"},
      {"rpc_hooks_set_enabled", Json{{"repoId", "r"}, {"kind", 1}, {"enabled", true}, {"forceRefresh", "true"}},
       "invalid args `forceRefresh` for command `rpc_hooks_set_enabled`: invalid type: string \"true\", expected a boolean"},
  };
  for (const auto& c : cases) {
    Reply r = s.call(c.cmd, c.args);
    // The assertion has to stop the test here, because the next line dereferences the error, which
    // a successful reply does not have.
    ASSERT_FALSE(r.ok()) << c.cmd;
    EXPECT_EQ(*r.error, c.error) << c.cmd << " " << c.args.dump();
  }
}

TEST_F(HookCommands, ListFollowsHooksPathRunReportsFailureAndSwitchingKeepsTheUsersHook) {
  Session& s = *session;
  fs::path repo = s.make_repo("hooked", {{"a.txt", "a\n"}});
  fs::path hooks = repo / "my-hooks";
  fs::create_directories(hooks);
  // The configured folder lies outside .git/hooks, so a listing that looked only in the default
  // place would find neither of the two planted hooks.
  s.git(repo, {"config", "core.hooksPath", hooks.string()});
  // The script prints a word and then fails, which lets the run below be told apart both from a
  // hook that was never started and from one that passed.
  const std::string user_hook = "#!/bin/sh\necho user-pre-commit\nexit 1\n";
  put(hooks / "pre-commit", user_hook, true);
  put(hooks / "custom-thing", "#!/bin/sh\n", true);
  std::string id = s.open(repo);

  Reply list = s.call("rpc_hooks_list", Json{{"repoId", id}});
  ASSERT_TRUE(list.ok()) << *list.error;
  // The checks in the loop run only for entries that are present. These flags make the test fail
  // when one of the planted hooks is not listed at all.
  bool saw_pre_commit = false, saw_custom = false;
  for (const auto& h : list.result["hooks"]) {
    if (h["name"] == "pre-commit") {
      saw_pre_commit = true;
      EXPECT_EQ(h["path"], (hooks / "pre-commit").string());
      EXPECT_TRUE(h["enabled"].get<bool>());
      EXPECT_TRUE(h["sha256"].is_string());
    }
    // No commit-msg file was planted. A known hook without a file is described as disabled, with
    // null for what would be read from the file.
    if (h["name"] == "commit-msg") {
      EXPECT_FALSE(h["enabled"].get<bool>());
      EXPECT_TRUE(h["sha256"].is_null());
      EXPECT_TRUE(h["preview"].is_null());
    }
    // The name is not one of git's own hooks, yet the file is listed all the same, under kind 99.
    if (h["name"] == "custom-thing") {
      saw_custom = true;
      EXPECT_EQ(h["kind"], 99);
    }
  }
  EXPECT_TRUE(saw_pre_commit && saw_custom) << list.result.dump();

  // A hook that fails is still an answered call: the reply is ok, and the failure stands in
  // success and exit_code. Kind 1 is pre-commit here, as the output shows.
  Reply run = s.call("rpc_hooks_run", Json{{"repoId", id}, {"kind", 1}});
  ASSERT_TRUE(run.ok()) << *run.error;
  EXPECT_FALSE(run.result["success"].get<bool>());
  EXPECT_EQ(run.result["exit_code"], 1);
  EXPECT_THAT(run.result["stdout"].get<std::string>(), HasSubstr("user-pre-commit"));
  EXPECT_EQ(run.result["message"], "");

  Reply off = s.call("rpc_hooks_set_enabled", Json{{"repoId", id}, {"kind", 1}, {"enabled", false}});
  ASSERT_TRUE(off.ok()) << *off.error;
  EXPECT_FALSE(off.result["enabled"].get<bool>());
  // Switching off must leave nothing under the hook's own name, or git would go on running it. The
  // text has to survive elsewhere, since switching on is compared with the user's script byte for
  // byte.
  EXPECT_FALSE(fs::exists(hooks / "pre-commit"));
  Reply on = s.call("rpc_hooks_set_enabled", Json{{"repoId", id}, {"kind", 1}, {"enabled", true}});
  ASSERT_TRUE(on.ok()) << *on.error;
  EXPECT_TRUE(on.result["enabled"].get<bool>());
  EXPECT_EQ(read_file(hooks / "pre-commit"), user_hook) << "enabling must bring the user's own hook back";

  // The refusals of the git service come back as status texts.
  Reply bad_kind = s.call("rpc_hooks_set_enabled", Json{{"repoId", id}, {"kind", 42}, {"enabled", true}});
  ASSERT_FALSE(bad_kind.ok());
  EXPECT_THAT(bad_kind.described(), StartsWith("status: "));
  // A hook name is used as a file name in the hooks folder, and "../x" would lead out of it.
  Reply bad_name = s.call("rpc_hooks_diff", Json{{"repoId", id}, {"hookName", "../x"}});
  ASSERT_FALSE(bad_name.ok());
  EXPECT_THAT(*bad_name.error, HasSubstr("hook_name is invalid"));
}

TEST_F(HookCommands, SampleInstallNeverOverwritesAnUnmarkedHookWithoutABackup) {
  Session& s = *session;
  fs::path repo = s.make_repo("sampled", {{"a.txt", "a\n"}});
  std::string id = s.open(repo);
  fs::path hooks = repo / ".git" / "hooks";
  const std::string mine = "#!/bin/sh\necho mine\n";
  // The user's own hook occupies the place that the sample is about to take.
  put(hooks / "pre-commit", mine, true);

  Reply list = s.call("rpc_hooks_list", Json{{"repoId", id}});
  ASSERT_TRUE(list.ok()) << *list.error;
  ASSERT_FALSE(list.result["samples"].empty());
  // The id comes from the listing instead of being written down here, but the check of the name
  // below relies on the first sample being one for pre-commit.
  std::string sample_id = list.result["samples"][0]["id"];
  Reply installed = s.call("rpc_hooks_install_sample", Json{{"repoId", id}, {"sampleId", sample_id}});
  ASSERT_TRUE(installed.ok()) << *installed.error;
  EXPECT_EQ(installed.result["name"], "pre-commit");
  EXPECT_TRUE(installed.result["enabled"].get<bool>());
  bool backed_up = false;
  // The name of the backup is not fixed by this test. It accepts another file in the folder with
  // exactly the user's text, or a pre-commit file that was left as it was.
  for (const auto& e : fs::directory_iterator(hooks))
    if (e.path().filename() != "pre-commit" && read_file(e.path()) == mine) backed_up = true;
  EXPECT_TRUE(backed_up || read_file(hooks / "pre-commit") == mine) << "the user's hook was lost";

  // A hook without a file can still be diffed: the call succeeds and says that the hook is absent,
  // with null for its preview.
  Reply diff = s.call("rpc_hooks_diff", Json{{"repoId", id}, {"hookName", "post-merge"}});
  ASSERT_TRUE(diff.ok()) << *diff.error;
  EXPECT_FALSE(diff.result["hook_exists"].get<bool>());
  EXPECT_TRUE(diff.result["hook_preview"].is_null());

  Reply none = s.call("rpc_hooks_install_sample", Json{{"repoId", id}, {"sampleId", ""}});
  ASSERT_FALSE(none.ok());
  EXPECT_THAT(*none.error, HasSubstr("sample not found"));
}

TEST_F(HookCommands, PreCommitToolInstallsFromALocalOnlyConfiguration) {
  // The tool is an outside program; the shell's `command -v` gives a nonzero status when it is not
  // on the path, and the test is then skipped, not failed.
  if (std::system("command -v pre-commit >/dev/null 2>&1") != 0) GTEST_SKIP() << "pre-commit is not installed";
  Session& s = *session;
  // A `local` repository with a `system` hook gives the tool nothing to download, so neither
  // installing nor updating depends on the network.
  fs::path repo = s.make_repo("precommit", {{".pre-commit-config.yaml",
                                             "repos:\n- repo: local\n  hooks:\n  - id: nothing\n    name: nothing\n"
                                             "    entry: 'true'\n    language: system\n"}});
  std::string id = s.open(repo);
  Reply install = s.call("rpc_hooks_manage_pre_commit", Json{{"repoId", id}, {"action", 1}});
  ASSERT_TRUE(install.ok()) << *install.error;
  EXPECT_TRUE(install.result.is_null());
  EXPECT_THAT(read_file(repo / ".git" / "hooks" / "pre-commit"), HasSubstr("pre-commit"));
  Reply update = s.call("rpc_hooks_manage_pre_commit", Json{{"repoId", id}, {"action", 2}});
  ASSERT_TRUE(update.ok()) << *update.error;
  // Actions 1 and 2 were accepted above; 3 is the first number past them and must be refused.
  Reply bad = s.call("rpc_hooks_manage_pre_commit", Json{{"repoId", id}, {"action", 3}});
  ASSERT_FALSE(bad.ok());
  EXPECT_THAT(*bad.error, HasSubstr("invalid action"));
  // The git service audits each action; the list reads it back through the gateway.
  Reply audit = s.call("rpc_hooks_list_audit", Json{{"repoId", id}, {"limit", nullptr}});
  ASSERT_TRUE(audit.ok()) << *audit.error;
  ASSERT_FALSE(audit.result.empty());
  EXPECT_EQ(audit.result.back()["event"], "hook.pre_commit_action");
}

// ---- audit log files --------------------------------------------------------------------------

class HookAuditFiles : public HookCommands {};

TEST_F(HookAuditFiles, ClearKeepsOtherLinesAndEverythingAfterADamagedLineExportTakesOnlyTheRepository) {
  Session& s = *session;
  fs::path log = s.stack().run / "audit" / "hooks.jsonl";
  // Without a log there is nothing to clear, which counts as success and must not create the file.
  // The export has no such answer to give and fails with its own message.
  Reply missing_clear = s.call("rpc_hooks_clear_audit", Json{{"repoId", "nothing-yet"}});
  ASSERT_TRUE(missing_clear.ok()) << *missing_clear.error;
  EXPECT_FALSE(fs::exists(log));
  Reply missing_export = s.call("rpc_hooks_export_audit", Json{{"repoId", "A"}});
  ASSERT_FALSE(missing_export.ok());
  EXPECT_EQ(missing_export.message, "hooks.audit.missing");

  // The planted lines cover both line ends, an empty line, text that is not JSON, an id differing
  // by case, a line that is not valid UTF-8 with lines of both repositories behind it, and a last
  // line without a newline.
  put(log,
      "{\"repo_id\":\"A\",\"event\":\"one\"}\r\n"
      "{\"repo_id\":\"B\",\"event\":\"two\"}\r\n"
      "\n"
      "not json at all\n"
      "{\"repo_id\":\"a\",\"event\":\"case differs\"}\n"
      "{\"repo_id\":\"A\",\"event\":\"three\"}\n"
      "bad \xff\xfe line\n"
      "{\"repo_id\":\"A\",\"event\":\"after damage\"}\n"
      "{\"repo_id\":\"B\",\"event\":\"after damage too\"}");

  // Blanks around the id are dropped, for the file name as well as for the match. The export stops
  // at the damaged line: "one" and "three" are taken, "after damage" is not, and the CRLF behind
  // "one" becomes a plain newline.
  Reply exported = s.call("rpc_hooks_export_audit", Json{{"repoId", " A "}});
  ASSERT_TRUE(exported.ok()) << *exported.error;
  fs::path file = exported.result.get<std::string>();
  EXPECT_EQ(file.parent_path(), s.stack().run / "audit" / "exports");
  EXPECT_THAT(file.filename().string(), StartsWith("hooks-audit-A-"));
  EXPECT_EQ(read_file(file), "{\"repo_id\":\"A\",\"event\":\"one\"}\n{\"repo_id\":\"A\",\"event\":\"three\"}\n");
  // A log that exists but has no line for the repository is told apart from a log that is missing.
  Reply empty = s.call("rpc_hooks_export_audit", Json{{"repoId", "C"}});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.message, "hooks.audit.empty");

  Reply cleared = s.call("rpc_hooks_clear_audit", Json{{"repoId", "A "}});
  ASSERT_TRUE(cleared.ok()) << *cleared.error;
  EXPECT_TRUE(cleared.result.is_null());
  // Only "one" and "three" are gone. Lines before the damage are written anew, so the CRLF of
  // "two" turns into a newline; from the damaged line on the bytes stay as they were, with the
  // later line of A and without a final newline.
  EXPECT_EQ(read_file(log),
            "{\"repo_id\":\"B\",\"event\":\"two\"}\n"
            "\n"
            "not json at all\n"
            "{\"repo_id\":\"a\",\"event\":\"case differs\"}\n"
            "bad \xff\xfe line\n"
            "{\"repo_id\":\"A\",\"event\":\"after damage\"}\n"
            "{\"repo_id\":\"B\",\"event\":\"after damage too\"}");
  // Takes the planted log away, so that a test using the same run directory starts without one.
  fs::remove(log);
}

// Clearing reads the log, filters it and writes it back. A line appended between the reading and
// the writing would vanish unless both sides hold the lock, and this test provokes that overlap.
TEST_F(HookAuditFiles, ClearLosesNoLineThatAnotherProcessAppendsMeanwhile) {
  Session& s = *session;
  fs::path log = s.stack().run / "audit" / "hooks.jsonl";
  std::string seed;
  // Odd numbers go to "gone" and even ones to "kept", 10000 lines each. The size makes every clear
  // take a while, which gives the appender time to get in between.
  for (int i = 0; i < 20000; ++i)
    seed += "{\"repo_id\":\"" + std::string(i % 2 ? "gone" : "kept") + "\",\"n\":" + std::to_string(i) + "}\n";
  put(log, seed);
  // The appender takes the same lock as the git service, one line per append.
  const std::string script =
      "import fcntl,sys\n"
      "log=sys.argv[1]\n"
      "for i in range(2000):\n"
      "  with open(log+'.lock','a') as l:\n"
      "    fcntl.flock(l,fcntl.LOCK_EX)\n"
      "    with open(log,'a') as f: f.write('{\"repo_id\":\"late\",\"n\":%d}\\n'%i)\n";
  // After -c, Python sees the log's path as sys.argv[1]. The script locks a separate file beside
  // the log, and its inner `with` closes the log, writing the line out, before the outer one lets
  // go of the lock.
  ostrel::SpawnRequest appender;
  appender.argv = {"python3", "-c", script, log.string()};
  appender.env = ostrel::environment_entries(ostrel::environment_map());
  appender.stderr_fd = STDERR_FILENO;
  ostrel::SpawnResult started = ostrel::spawn_process(appender);
  ASSERT_TRUE(started.ok());
  pid_t child = started.pid;
  // The first clear removes the "gone" lines. The later ones find none, but they still meet the
  // appender and must keep whatever it has added by then.
  for (int round = 0; round < 5; ++round) {
    Reply r = s.call("rpc_hooks_clear_audit", Json{{"repoId", "gone"}});
    ASSERT_TRUE(r.ok()) << *r.error;
  }
  int status = 0;
  // The log may be counted only after the child has ended, or late lines could still be on their
  // way. Its zero exit status shows that all 2000 appends went through, so a lower count below
  // means lost lines.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::istringstream lines(read_file(log));
  int kept = 0, late = 0, gone = 0;
  for (std::string line; std::getline(lines, line);) {
    // Each comparison adds 0 or 1. The quotes are part of the search text, so only a whole id
    // matches.
    kept += line.find("\"kept\"") != std::string::npos;
    late += line.find("\"late\"") != std::string::npos;
    gone += line.find("\"gone\"") != std::string::npos;
  }
  EXPECT_EQ(kept, 10000);
  EXPECT_EQ(late, 2000);
  EXPECT_EQ(gone, 0);
  fs::remove(log);
}

}  // namespace
}  // namespace ostrel::desktop::test
