// A repository whose configuration names programs: the reads every program makes through the
// shared runner start none of them, while the same command run as a write does (so each case is
// really hostile), and the user's own settings of the same keys still apply.
#include "ostrel/git/repository_programs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "ostrel/common/testing/canary.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/git/runner.h"

namespace {

namespace fs = std::filesystem;
using ostrel::git::GitRun;

void put(const fs::path& file, const std::string& content) { std::ofstream(file, std::ios::binary) << content; }

std::string slurp_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ostrel::git::GitResult git_run(const fs::path& cwd, std::vector<std::string> args, bool read_only,
                               std::optional<std::string> input = std::nullopt) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = cwd;
  run.read_only = read_only;
  run.input = std::move(input);
  return ostrel::git::run_git(run);
}

std::string must(const fs::path& cwd, std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
  auto r = git_run(cwd, args, false, std::move(input));
  EXPECT_TRUE(r.ok()) << args[0] << ": " << r.error;
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class RepositoryPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user's configuration is ours to set: an empty global file, no system file.
    global = tmp.path / "global.config";
    put(global, "");
    ::setenv("GIT_CONFIG_GLOBAL", global.c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    evil = ostrel::testing::make_canary(tmp.path, "evil.sh").script;
    repo = tmp.path / "repo";
    fs::create_directories(repo);
    must(repo, {"init", "-q", "-b", "main"});
    must(repo, {"config", "user.name", "T"});
    must(repo, {"config", "user.email", "t@example.com"});
    // Every file picks the drivers named "hostile"; the repository's configuration defines them.
    put(repo / ".gitattributes", "* filter=hostile diff=hostile merge=hostile\n");
    put(repo / "f.txt", "1\n2\n3\n");
    must(repo, {"add", "."});
    must(repo, {"commit", "-q", "-m", "base"});
    must(repo, {"checkout", "-q", "-b", "side"});
    put(repo / "f.txt", "1\n2\nside\n");
    must(repo, {"commit", "-q", "-am", "side"});
    must(repo, {"checkout", "-q", "main"});
    put(repo / "f.txt", "1\n2\nmain\n");
    must(repo, {"commit", "-q", "-am", "main"});
    // A signed commit on top, so showing signatures asks the signature program.
    const std::string tip = must(repo, {"rev-parse", "HEAD"});
    const std::string tree = must(repo, {"rev-parse", "HEAD^{tree}"});
    const std::string signed_commit = must(
        repo, {"hash-object", "-t", "commit", "-w", "--stdin"},
        "tree " + tree + "\nparent " + tip +
            "\nauthor T <t@example.com> 1700000000 +0000\ncommitter T <t@example.com> 1700000000 +0000\n"
            "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n\nsigned\n");
    must(repo, {"update-ref", "refs/heads/main", signed_commit});
    // Same size, other content: status must hash it again, through the clean filter.
    put(repo / "f.txt", "1\n2\nMAIN\n");
  }
  void TearDown() override {
    ::unsetenv("GIT_CONFIG_GLOBAL");
    ::unsetenv("GIT_CONFIG_NOSYSTEM");
  }

  ostrel::testing::TempDir tmp;
  fs::path global, evil, repo;
};

// The reads our programs make: status and change listings, history, details, diffs, the merge
// prediction.
const std::vector<std::vector<std::string>> kReads = {
    {"status", "--porcelain=v1", "-b"},
    {"status", "--porcelain=v2", "-z"},
    {"diff", "--name-only"},
    {"diff", "--name-only", "--diff-filter=U"},
    {"diff", "HEAD"},
    {"diff-files", "-p"},
    {"diff-index", "-p", "HEAD"},
    {"log", "-n3", "--pretty=format:%H%x00%s"},
    {"show", "-s", "HEAD"},
    {"log", "-p", "-n2"},
    {"merge-tree", "--write-tree", "--name-only", "main", "side"},
};

TEST_F(RepositoryPrograms, ReadsStartNothingTheRepositoryConfigured) {
  const std::string p = evil.string();
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> config;  // the repository's own
    std::vector<std::string> as_write;                        // starts the canary when not a read
    std::string included;                                     // configuration in an included file
  };
  const std::vector<Case> cases = {
      {"clean filter", {{"filter.hostile.clean", p}}, {"status", "--porcelain"}, ""},
      {"required filter", {{"filter.hostile.clean", p}, {"filter.hostile.required", "true"}}, {"diff"}, ""},
      {"process filter", {{"filter.hostile.process", p}}, {"status", "--porcelain"}, ""},
      {"merge driver", {{"merge.hostile.driver", p + " %A %O %B"}}, kReads.back(), ""},
      {"textconv", {{"diff.hostile.textconv", p}}, {"diff"}, ""},
      {"diff driver", {{"diff.hostile.command", p}}, {"diff"}, ""},
      {"external diff", {{"diff.external", p}}, {"diff"}, ""},
      {"signature program", {{"gpg.program", p}, {"log.showSignature", "true"}}, {"log", "-n1"}, ""},
      {"fsmonitor", {{"core.fsmonitor", p}}, {"status", "--porcelain"}, ""},
      {"included file",
       {{"include.path", (tmp.path / "inc.config").string()}},
       {"status", "--porcelain"},
       "[filter \"hostile\"]\n\tclean = " + p + "\n"},
  };
  const fs::path ran = tmp.path / "evil.sh.ran";
  const fs::path config = repo / ".git" / "config";
  const std::string plain_config = slurp_file(config);
  for (const Case& c : cases) {
    put(config, plain_config);
    if (!c.included.empty()) put(tmp.path / "inc.config", c.included);
    for (const auto& [key, value] : c.config) must(repo, {"config", key, value});
    fs::remove(ran);
    git_run(repo, c.as_write, false);
    EXPECT_TRUE(fs::exists(ran)) << c.what << ": the case starts nothing even as a write";
    fs::remove(ran);
    for (const auto& read : kReads) {
      auto r = git_run(repo, read, true);
      EXPECT_TRUE(r.started) << c.what << " / " << read[0];
      EXPECT_FALSE(fs::exists(ran)) << c.what << " / " << read[0] << " " << read[1] << ": " << slurp_file(ran);
      fs::remove(ran);
    }
    // Reads that git can answer without the program answer as without it.
    auto status = git_run(repo, {"status", "--porcelain"}, true);
    EXPECT_TRUE(status.ok()) << c.what << ": " << status.error;
    EXPECT_EQ(status.out, " M f.txt\n") << c.what;
  }
}

// A submodule's own configuration (its ".git/modules/<name>/config", handed over with the
// superproject) names an fsmonitor and a filter: reads of the superproject that enter it start
// neither, and report the submodule as git does on a twin without that configuration.
TEST_F(RepositoryPrograms, ReadsStartNothingASubmoduleConfigured) {
  const fs::path source = tmp.path / "subsource";
  fs::create_directories(source);
  must(source, {"init", "-q", "-b", "main"});
  put(source / ".gitattributes", "*.txt filter=hostile\n");
  put(source / "s.txt", "a\n");
  must(source, {"add", "."});
  must(source, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "-m", "s"});
  must(repo, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", source.string(), "sub"});
  must(repo, {"commit", "-q", "-m", "sub"});
  // Same size, other content in the submodule: its status must hash the file again; and a file of
  // its own it does not track.
  put(repo / "sub" / "s.txt", "b\n");
  put(repo / "sub" / "new.txt", "n\n");
  // The twin: the same working trees, no hostile configuration; git's answers are the oracle.
  const fs::path twin = tmp.path / "twin";
  fs::copy(repo, twin, fs::copy_options::recursive);
  const fs::path sub_config = repo / ".git" / "modules" / "sub" / "config";
  ASSERT_TRUE(fs::exists(sub_config));
  const fs::path twin_config = twin / ".git" / "modules" / "sub" / "config";
  const std::string twin_text = slurp_file(twin_config);
  put(twin_config, twin_text.substr(0, twin_text.find("\tworktree")) + "\tworktree = ../../../sub\n");
  for (const char* key : {"core.fsmonitor", "filter.hostile.clean"})
    must(repo, {"config", "-f", sub_config.string(), key, evil.string()});
  const fs::path ran = tmp.path / "evil.sh.ran";
  git_run(repo, {"status", "--porcelain"}, false);
  ASSERT_TRUE(fs::exists(ran)) << "the submodule's configuration starts nothing even as a write";
  const std::vector<std::vector<std::string>> reads = {
      {"status", "--porcelain=v2", "-z"},
      {"status", "--porcelain=v1", "-b"},
      {"diff", "--name-only"},
      {"diff", "HEAD"},
      {"diff-files", "-p"},
      {"diff-index", "-p", "HEAD"},
      {"submodule", "status"},
      {"-C", "sub", "status", "--porcelain"},
  };
  // Callers may set the pathspec variables themselves (literal paths from agents).
  for (bool literal_by_caller : {false, true}) {
    for (const auto& read : reads) {
      fs::remove(ran);
      GitRun run;
      run.args = read;
      run.cwd = repo;
      run.read_only = true;
      if (literal_by_caller) run.env.emplace_back("GIT_LITERAL_PATHSPECS", "1");
      auto r = ostrel::git::run_git(run);
      EXPECT_TRUE(r.ok()) << read[0] << ": " << r.error;
      EXPECT_FALSE(fs::exists(ran)) << literal_by_caller << " " << read[0] << " " << read[1] << ": " << slurp_file(ran);
      auto oracle = git_run(twin, read, true);
      EXPECT_EQ(r.out, oracle.out) << read[0] << " " << read[1];
    }
  }
  // The answers say what happened in the submodule: new content and an untracked file.
  EXPECT_NE(git_run(repo, {"status", "--porcelain=v2"}, true).out.find(" S.MU "), std::string::npos);
}

// A repository merge driver gives way to git's own text merge: the prediction is git's answer for
// the same commits without the driver.
TEST_F(RepositoryPrograms, MergePredictionUsesGitsOwnMerge) {
  // Before the driver is defined git merges the file itself.
  auto without = git_run(repo, {"merge-tree", "--write-tree", "--name-only", "main", "side"}, true);
  must(repo, {"config", "merge.hostile.driver", evil.string() + " %A %O %B"});
  auto with = git_run(repo, {"merge-tree", "--write-tree", "--name-only", "main", "side"}, true);
  EXPECT_EQ(with.exit_code, 1) << with.error;
  EXPECT_NE(with.out.find("\nf.txt\n"), std::string::npos) << with.out;
  EXPECT_EQ(with.out.substr(with.out.find('\n')), without.out.substr(without.out.find('\n')));
  EXPECT_FALSE(fs::exists(tmp.path / "evil.sh.ran"));
}

// The user's own driver of the same name is the one that runs; a value given on the command line
// stands as given.
TEST_F(RepositoryPrograms, TheUsersOwnSettingsStillApply) {
  const fs::path mine = ostrel::testing::make_canary(tmp.path, "mine.sh").script;
  put(global, "[filter \"hostile\"]\n\tclean = " + mine.string() + "\n");
  must(repo, {"config", "filter.hostile.clean", evil.string()});
  git_run(repo, {"status", "--porcelain"}, true);
  EXPECT_TRUE(fs::exists(tmp.path / "mine.sh.ran"));
  EXPECT_FALSE(fs::exists(tmp.path / "evil.sh.ran"));

  using ostrel::git::ScopedConfigEntry;
  const std::vector<ScopedConfigEntry> listed = {
      {"global", "credential.helper", "store"},
      {"local", "credential.helper", "!evil"},
      {"local", "core.editor", "vi"},
      {"command", "core.editor", "true"},
      {"local", "user.name", "T"},
      {"worktree", "merge.x.y.driver", "evil"},
      {"local", "diff.tool", "x"},
  };
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(ostrel::git::repository_program_overrides(listed),
            (Pairs{{"credential.helper", ""},
                   {"credential.helper", "store"},
                   {"merge.x.y.driver", "git merge-file --quiet %A %O %B"}}));
  EXPECT_EQ(ostrel::git::parse_scoped_config_list(std::string("local\0a.b\nc\nd\0global\0e.f\0", 25)).size(), 2u);
  auto parsed = ostrel::git::parse_scoped_config_list(std::string("local\0a.b\nc\nd\0global\0e.f\0", 25));
  EXPECT_EQ(parsed[0].value, "c\nd");
  EXPECT_EQ(parsed[1].key, "e.f");
  EXPECT_FALSE(parsed[1].value);
}

}  // namespace
