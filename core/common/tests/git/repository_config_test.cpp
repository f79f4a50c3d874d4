// The configuration a read needs, learned in this process: no git process starts to learn it,
// and what it yields is what git's own listing yields, also right after any of its files (an
// included one, the worktree's) changed while an earlier reading was kept.
#include "ostrel/git/repository_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ostrel/common/testing/canary.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/git/handles.h"
#include "ostrel/git/runner.h"

namespace {

namespace fs = std::filesystem;
using ostrel::git::GitRun;
using Pairs = std::vector<std::pair<std::string, std::string>>;

void write_file(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// A missing file reads as an empty string, so a log that no process wrote counts as zero lines
// instead of ending the test with an error.
std::string whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file written a while ago, so a reading of it is kept.
void age_file(const fs::path& file) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  // Entry 0 is the access time and entry 1 the modification time; both end up ten seconds in the
  // past.
  times[0].tv_sec -= 10;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

std::string git_ok(const fs::path& cwd, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = cwd;
  auto r = ostrel::git::run_git(run);
  // An EXPECT, because the ASSERT forms need a function that returns void. A failed command is
  // reported and its output is still returned.
  EXPECT_TRUE(r.ok()) << run.args[0] << ": " << r.error;
  return r.out;
}

// Per key, the values a run adds after those of its own GIT_CONFIG_COUNT.
std::map<std::string, std::vector<std::string>> by_key(const Pairs& pairs) {
  // The order between keys is dropped on purpose, but the order of values under one key is kept,
  // since for a key such as credential.helper git cares about it.
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& [key, value] : pairs) out[key].push_back(value);
  return out;
}

// Git reads the numbered pairs from 0 up to GIT_CONFIG_COUNT. The first "own" of them are the
// caller's, so with own 2 and a count of 5 the pairs 2, 3 and 4 are returned. Without a count
// there are none.
Pairs added_config(const ostrel::ProcessRun& proc, std::size_t own) {
  std::map<std::string, std::string> env;
  // Each entry is split at its first "=", so a value may contain further ones.
  for (const std::string& e : proc.env.value_or(std::vector<std::string>{}))
    env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
  Pairs out;
  const std::size_t count = env.count("GIT_CONFIG_COUNT") ? std::stoul(env["GIT_CONFIG_COUNT"]) : 0;
  for (std::size_t i = own; i < count; ++i)
    out.emplace_back(env["GIT_CONFIG_KEY_" + std::to_string(i)], env["GIT_CONFIG_VALUE_" + std::to_string(i)]);
  return out;
}

// Gives each test a repository with one commit, cut off from the configuration of the machine: the
// user's file is an empty one in the temporary folder and the system's file is not read. What a
// test finds therefore comes from files it wrote itself.
class ConfigReading : public ::testing::Test {
 protected:
  // The variables are set before the first git command, otherwise init and commit would already
  // read the machine's settings.
  void SetUp() override {
    global = tmp.path / "global.config";
    write_file(global, "");
    ::setenv("GIT_CONFIG_GLOBAL", global.c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    repo = tmp.path / "repo";
    fs::create_directories(repo);
    git_ok(repo, {"init", "-q", "-b", "main"});
    // The identity is given on the command line because the isolated configuration has none, and
    // commit needs one.
    git_ok(repo, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "--allow-empty", "-m", "one"});
  }
  void TearDown() override {
    ::unsetenv("GIT_CONFIG_GLOBAL");
    ::unsetenv("GIT_CONFIG_NOSYSTEM");
  }

  // What git's own listing makes of the configuration for the same options and variables.
  Pairs oracle(const GitRun& read) {
    GitRun list = read;
    std::size_t at = 0;
    // Finds where the subcommand stands, so that the options before it are kept and the rest is
    // replaced. For "-c core.Pager=given -C . diff HEAD" the position is 4: those four arguments
    // stay and "config --show-scope -z --list" follows.
    ostrel::git::git_subcommand(read.args, &at);
    list.args.assign(read.args.begin(), read.args.begin() + static_cast<std::ptrdiff_t>(at));
    for (const char* a : {"config", "--show-scope", "-z", "--list"}) list.args.push_back(a);
    list.read_only = true;
    auto listed = ostrel::git::run_git(list);
    EXPECT_TRUE(listed.ok()) << listed.error;
    // The listing goes through the runner's own choice of overrides, so a comparison with it tests
    // how the configuration is learned and not which keys count as programs.
    return ostrel::git::repository_program_overrides(ostrel::git::parse_scoped_config_list(listed.out));
  }

  ostrel::testing::TempDir tmp;
  fs::path global, repo;
};

// The steps build on each other: a file written in one step stays until a later one rewrites it.
// "The nested file changes" writes one file only, which git reaches through two includes, so a
// kept reading that watched just the main file would be out of date there.
TEST_F(ConfigReading, ReadsSeeEveryChangeAsGitsListingDoes) {
  const fs::path config = repo / ".git" / "config";
  const fs::path inc = repo / ".git" / "inc.config";
  const fs::path nested = tmp.path / "elsewhere" / "nested.config";
  const fs::path worktree = repo / ".git" / "config.worktree";
  const fs::path user_inc = tmp.path / "user-inc.config";
  // The configuration as init left it. Steps that write this file start from it again, which drops
  // what earlier steps had added, and the last step puts it back unchanged.
  const std::string base = whole_file(config);
  struct Step {
    std::string what;
    std::vector<std::pair<fs::path, std::string>> files;  // written whole, in order
    std::vector<std::string> prefix;                      // global options of the read
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
  };
  // Git resolves a relative include path from the folder of the including file, so this names the
  // file next to the repository's config.
  const std::string inc_line = "[include]\n\tpath = inc.config\n";
  const std::vector<Step> steps = {
      {"nothing named", {}, {}, {}},
      {"a program of the repository", {{config, base + "[core]\n\tpager = evil\n"}}, {}, {}},
      {"the user's value of the same key",
       {{global, "[core]\n\tpager = less\n[credential]\n\thelper = store\n\thelper = cache\n"}},
       {},
       {}},
      {"an included file, empty", {{inc, ""}, {config, base + inc_line}}, {}, {}},
      {"the included file names programs",
       {{inc, "[diff]\n\texternal = evil\n[credential]\n\thelper = evil\n"}},
       {},
       {}},
      {"an include nested in another folder",
       {{nested, "[gpg]\n\tprogram = evil\n"}, {inc, "[include]\n\tpath = " + nested.string() + "\n"}},
       {},
       {}},
      {"the nested file changes", {{nested, "[core]\n\tsshCommand = evil\n"}}, {}, {}},
      {"worktree configuration",
       {{worktree, "[core]\n\tfsmonitor = evil\n"},
        {config, base + inc_line + "[extensions]\n\tworktreeConfig = true\n"}},
       {},
       {}},
      {"the worktree file changes", {{worktree, "[core]\n\teditor = evil\n"}}, {}, {}},
      {"a condition on the folder",
       {{inc, "[includeIf \"gitdir:" + (repo / ".git").string() + "\"]\n\tpath = " + nested.string() + "\n"}},
       {},
       {}},
      {"the user's own conditional include",
       {{user_inc, "[core]\n\teditor = mine\n"},
        {global, "[includeIf \"gitdir:" + repo.string() + "/\"]\n\tpath = " + user_inc.string() + "\n"}},
       {},
       {}},
      {"command-line values", {}, {"-c", "core.Pager=given", "-C", "."}, {}},
      {"counted variables",
       {},
       {},
       {{"GIT_CONFIG_COUNT", "2"},
        {"GIT_CONFIG_KEY_0", "credential.helper"},
        {"GIT_CONFIG_VALUE_0", ""},
        {"GIT_CONFIG_KEY_1", "credential.helper"},
        {"GIT_CONFIG_VALUE_1", "ours"}}},
      {"the repository names nothing again", {{config, base}}, {}, {}},
  };
  // A caller's repository already open: this one (taken instead of opening it again), or
  // another (which must not be taken for it).
  const fs::path other = tmp.path / "other";
  // This repository names a pager of its own, so taking it for the one under test would bring in a
  // core.pager that the first step does not have.
  fs::create_directories(other);
  git_ok(other, {"init", "-q", "-b", "main"});
  git_ok(other, {"config", "core.pager", "other"});
  auto this_open = ostrel::git::open_repository(repo);
  auto other_open = ostrel::git::open_repository(other);
  ASSERT_TRUE(this_open && other_open);
  // One keeper serves all steps, so each step also checks that the reading kept from the step
  // before is not used once a file has changed.
  ostrel::git::RepositoryConfigKeeper keeper;
  for (const Step& step : steps) {
    for (const auto& [file, text] : step.files) write_file(file, text);
    // Writing sets the modification time to now, so ageing comes after it. Some of the files exist
    // only from a later step on, hence the check.
    for (const fs::path& f : {config, inc, nested, worktree, user_inc, global})
      if (fs::exists(f)) age_file(f);
    GitRun read;
    read.args = step.prefix;
    for (const char* a : {"diff", "HEAD"}) read.args.push_back(a);
    read.cwd = repo;
    read.read_only = true;
    read.env = step.env;
    // The keeper is set before the expected pairs are asked for, so the listing is made with the
    // same run settings.
    read.config_keeper = &keeper;
    const Pairs expected = oracle(read);
    // The step with counted variables brings two pairs of its own, so the runner's begin at index
    // 2. Values given with -c are arguments and take no index.
    const std::size_t own = step.env.empty() ? 0 : 2;
    // Read twice: anew after the change, then from what was kept.
    for (int round = 0; round < 2; ++round) {
      // The process is only prepared and its environment inspected; the diff itself is not run
      // here.
      auto proc = ostrel::git::git_process(read);
      ASSERT_TRUE(proc) << step.what << ": " << proc.error().message;
      EXPECT_EQ(by_key(added_config(*proc, own)), by_key(expected)) << step.what << ", reading " << round;
    }
    // Without a keeper, the same; also where the repository is open already.
    read.config_keeper = nullptr;
    // The three values are no open repository, the right one and a different one. The cast gives
    // the list a single pointer type.
    for (git_repository* opened : {static_cast<git_repository*>(nullptr), this_open->get(), other_open->get()}) {
      read.opened = opened;
      auto proc = ostrel::git::git_process(read);
      ASSERT_TRUE(proc) << step.what;
      EXPECT_EQ(by_key(added_config(*proc, own)), by_key(expected)) << step.what << ", nothing kept"
                                                                    << (opened == this_open->get() ? ", opened"
                                                                        : opened                   ? ", other opened"
                                                                                                   : "");
    }
  }
}

// A wrapper named "git" first on the path writes down every git process the runner starts.
TEST_F(ConfigReading, ReadsStartNoGitToLearnTheConfiguration) {
  const fs::path bin = tmp.path / "bin";
  const fs::path log = tmp.path / "started.log";
  std::string real;
  // The wrapper must call git by its full path. A bare "git" would be looked up on the changed
  // PATH, find the wrapper again and never end.
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / "git")) {
      real = (fs::path(dir) / "git").string();
      break;
    }
  ASSERT_FALSE(real.empty());
  // Each start appends one line with its arguments joined by spaces, then exec hands over to the
  // real git, so output and exit status are those of git itself.
  write_file(bin / "git", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.string() + "'\nexec " + real + " \"$@\"\n");
  // Without the execute permission the search along PATH would pass over the wrapper and the log
  // would stay empty.
  fs::permissions(bin / "git", fs::perms::owner_all);
  // A populated submodule, so the reads that enter submodules need the index's gitlinks; and a
  // program the repository names, so the reads need the configuration.
  const fs::path source = tmp.path / "source";
  fs::create_directories(source);
  git_ok(source, {"init", "-q", "-b", "main"});
  git_ok(source, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "--allow-empty", "-m", "s"});
  // Git refuses by default to clone a submodule from a local path, so the file protocol is allowed
  // for this one command.
  git_ok(repo, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", source.string(), "sub"});
  git_ok(repo, {"config", "core.pager", "evil"});
  // Copied into a string, since the setenv below may invalidate the pointer that getenv returned.
  // The setup commands above ran before the change and are not logged.
  const std::string path = ::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  ostrel::git::RepositoryConfigKeeper keeper;
  for (auto* kept : {&keeper, static_cast<ostrel::git::RepositoryConfigKeeper*>(nullptr)}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"status", "--porcelain=v2"}, {"diff", "HEAD"}, {"log", "-n1"}, {"-C", "sub", "status"}}) {
      // The log is removed before each run, so its line count belongs to that run alone.
      fs::remove(log);
      GitRun run;
      run.args = args;
      run.cwd = repo;
      run.read_only = true;
      run.config_keeper = kept;
      auto r = ostrel::git::run_git(run);
      EXPECT_TRUE(r.ok()) << args[0] << ": " << r.error;
      std::istringstream lines(whole_file(log));
      std::vector<std::string> started;
      for (std::string line; std::getline(lines, line);) started.push_back(line);
      // The one line allowed is the command that was asked for; a second one would mean that git
      // was started to learn something first.
      ASSERT_EQ(started.size(), 1u) << args[0] << ": " << whole_file(log);
      // Looking for a part of the line leaves room for options the runner puts around the command.
      // "-C" alone would say little, so that case looks for the subcommand as well.
      EXPECT_NE(started[0].find(args[0] == "-C" ? "-C sub status" : args[0]), std::string::npos) << started[0];
    }
  }
  ::setenv("PATH", path.c_str(), 1);

  // The submodule is found in every index version git writes: its own program is undone too.
  git_ok(repo / "sub", {"config", "sequence.editor", "evil"});
  // Version 4 stores path names shortened against the entry before, so reading the entries to find
  // the submodule differs between versions.
  for (const char* version : {"2", "3", "4"}) {
    git_ok(repo, {"update-index", "--index-version", version});
    GitRun run;
    run.args = {"status", "--porcelain=v2"};
    run.cwd = repo;
    run.read_only = true;
    run.config_keeper = &keeper;
    auto proc = ostrel::git::git_process(run);
    ASSERT_TRUE(proc) << version;
    // Only the submodule names sequence.editor, so its presence proves that the submodule was
    // found in the index. Both keys get an empty value, which takes the place of the program
    // named.
    EXPECT_EQ(by_key(added_config(*proc, 0)),
              (std::map<std::string, std::vector<std::string>>{{"core.pager", {""}}, {"sequence.editor", {""}}}))
        << "index version " << version;
  }
}

// Files that libgit2 leaves out but git reads (a condition on the remotes' addresses), or that a
// condition keeps from git only now: what they name is undone all the same, on reads that are
// kept and reads that are not.
TEST_F(ConfigReading, FilesBehindConditionsLibgit2DoesNotEvaluateAreUndoneToo) {
  const auto canary = ostrel::testing::make_canary(tmp.path);
  // The attribute only ties the files to a filter name. The filter's command is not configured
  // yet, so the add and commit below run no program; it comes in with the condition added further
  // down.
  write_file(repo / ".gitattributes", "* filter=hostile\n");
  write_file(repo / "f.txt", "one\n");
  git_ok(repo, {"add", "."});
  git_ok(repo, {"-c", "user.name=T", "-c", "user.email=t@example.com", "commit", "-q", "-m", "f"});
  git_ok(repo, {"remote", "add", "origin", "https://example.com/r.git"});
  write_file(tmp.path / "remote.config", "[filter \"hostile\"]\n\tclean = " + canary.script.string() + "\n");
  write_file(tmp.path / "branch.config", "[core]\n\tfsmonitor = " + canary.script.string() + "\n");
  const fs::path config = repo / ".git" / "config";
  // The first condition holds, because the address of origin matches the pattern. The second does
  // not, because the repository is on main and not on "other"; its file would count after a mere
  // change of branch.
  write_file(config, whole_file(config) + "[includeIf \"hasconfig:remote.*.url:https://example.com/**\"]\n\tpath = " +
                         (tmp.path / "remote.config").string() +
                         "\n[includeIf \"onbranch:other\"]\n\tpath = " + (tmp.path / "branch.config").string() + "\n");
  // "one" and "two" with their line ends are both four bytes, so the size does not give the change
  // away and git has to pass the content through the clean filter to compare it.
  write_file(repo / "f.txt", "two\n");
  // A run that is not marked read-only comes first, to show that the canary goes off when nothing
  // is undone. Without it, a missing marker later could mean that git never reached the filter.
  GitRun write;
  write.args = {"status", "--porcelain"};
  write.cwd = repo;
  ostrel::git::run_git(write);
  ASSERT_TRUE(fs::exists(canary.marker)) << "git reads the file behind the condition";
  ostrel::git::RepositoryConfigKeeper keeper;
  // The keeper is listed twice: the first run fills it and the second can use what was kept. The
  // last run has none.
  for (auto* kept : {&keeper, &keeper, static_cast<ostrel::git::RepositoryConfigKeeper*>(nullptr)}) {
    // The marker left by the run above has to go, or it would be taken for one from this read.
    fs::remove(canary.marker);
    GitRun read = write;
    read.read_only = true;
    read.config_keeper = kept;
    auto r = ostrel::git::run_git(read);
    EXPECT_TRUE(r.ok()) << r.error;
    // The changed file is still reported, so undoing the filter does not cost the read its answer.
    EXPECT_EQ(r.out, " M f.txt\n");
    EXPECT_FALSE(fs::exists(canary.marker)) << whole_file(canary.marker);
  }
}

}  // namespace
