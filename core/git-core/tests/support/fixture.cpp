/*
 * Runs git and other programs for tests, prepares repositories and files, and sets the process
 * environment. The git helpers are layered: git checks the exit status of git_result, which adds a
 * fixed identity and configuration to the command that run starts; init_repo and commit_file build
 * on git. GitEnvironment gathers settings through chained calls, and they reach the process only
 * once add has registered them and SetUp runs. Both routes point git at the one file from
 * empty_global_config. ChildProcess covers programs that must keep running beside a test, and
 * stops them in its destructor.
 */
#include "tests/support/fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "repo/registry.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/unique_fd.h"
#include "ostrel/common/text.h"

extern char** environ;

namespace ostrel::git_core::testing {

CmdResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd, const std::string& input) {
  ProcessRun spec;
  spec.argv = argv;
  spec.cwd = cwd;
  // Empty input leaves spec.input unset, so a caller can't ask for an explicitly empty input here.
  if (!input.empty()) spec.input = input;
  ProcessResult p = run_process(spec);
  CmdResult r;
  if (!p.started) {
    r.err = "spawn failed";
    return r;
  }
  r.status = p.exit_code;
  r.out = std::move(p.out);
  r.err = std::move(p.err);
  return r;
}

// One file serves the whole program: a setting that a test writes into it is seen by later git
// calls too. The directory is declared before the path because the path's initialiser writes into
// it.
const std::string& empty_global_config() {
  static const TempDir dir;
  static const std::string path = [] {
    write(dir.path / "gitconfig", "");
    return (dir.path / "gitconfig").string();
  }();
  return path;
}

CmdResult git_result(const std::filesystem::path& repo, const std::vector<std::string>& args,
                     const std::string& input) {
  // Going through env sets these variables for this child alone and overrides inherited values.
  // Dates aren't set here, so they come from the surrounding environment, for instance from
  // fixed_dates.
  std::vector<std::string> argv{"env",
                                "GIT_CONFIG_NOSYSTEM=1",
                                "GIT_CONFIG_GLOBAL=" + empty_global_config(),
                                "GIT_AUTHOR_NAME=Test Author",
                                "GIT_AUTHOR_EMAIL=author@example.com",
                                "GIT_COMMITTER_NAME=Test Committer",
                                "GIT_COMMITTER_EMAIL=committer@example.com",
                                "git"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, repo, input);
}

// A failing command is recorded as a non-fatal failure, so the test carries on with whatever was
// printed to standard output. Use git_result where failure is expected.
std::string git(const std::filesystem::path& repo, const std::vector<std::string>& args, const std::string& input) {
  CmdResult r = git_result(repo, args, input);
  EXPECT_EQ(r.status, 0) << "git failed: " << r.err;
  return r.out;
}

void init_repo(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  git(dir, {"init", "-q", "-b", "main"});
}

// Creates missing parent folders and replaces existing content. Binary mode keeps line ends such
// as CRLF as given.
void write(const std::filesystem::path& file, const std::string& content) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// A file that can't be read gives an empty string, the same as an empty file; check existence
// separately where that matters.
std::string slurp(const std::filesystem::path& file) { return ostrel::read_file(file).value_or(""); }

// Strips the end only: " a b \r\n" becomes " a b", since leading spaces can carry meaning in git
// output.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::vector<std::string> nonempty_lines(const std::string& s) {
  std::vector<std::string> out;
  for (std::string_view line : split_lines(s))
    if (!line.empty()) out.emplace_back(line);
  return out;
}

// The commit takes the whole index, so anything staged earlier goes in as well. The result is the
// full object id without its newline.
std::string commit_file(const std::filesystem::path& repo, const std::string& rel, const std::string& content,
                        const std::string& message) {
  write(repo / rel, content);
  git(repo, {"add", "--", rel});
  git(repo, {"commit", "-q", "-m", message});
  std::string id = git(repo, {"rev-parse", "HEAD"});
  while (!id.empty() && id.back() == '\n') id.pop_back();
  return id;
}

void expect_finished_in_one_step(const gitclient::v1::OperationProgress& progress, const std::string& phase) {
  EXPECT_TRUE(progress.done());
  EXPECT_EQ(progress.seq(), 1u);
  EXPECT_EQ(progress.phase(), phase);
  EXPECT_EQ(progress.percent(), 100u);
  EXPECT_FALSE(progress.has_error());
}

namespace {

class GitEnvironmentSetUp : public ::testing::Environment {
 public:
  GitEnvironmentSetUp(bool own_home, std::vector<std::pair<std::string, std::string>> set,
                      std::vector<std::string> unset)
      : own_home_(own_home), set_(std::move(set)), unset_(std::move(unset)) {}
  // Order decides conflicts: a HOME given through set replaces the temporary one, and a name both
  // set and unset ends up unset.
  void SetUp() override {
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", empty_global_config().c_str(), 1);
    if (own_home_) {
      home_.emplace();
      ::setenv("HOME", home_->path.c_str(), 1);
    }
    for (const auto& [name, value] : set_) ::setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : unset_) ::unsetenv(name.c_str());
  }

 private:
  bool own_home_;
  std::vector<std::pair<std::string, std::string>> set_;
  std::vector<std::string> unset_;
  // Held as a member so that the directory behind HOME lives as long as this object; it stays
  // empty unless own_home was asked for.
  std::optional<TempDir> home_;
};

}  // namespace

GitEnvironment& GitEnvironment::own_home() {
  own_home_ = true;
  return *this;
}

GitEnvironment& GitEnvironment::set(std::string_view name, std::string_view value) {
  set_.emplace_back(name, value);
  return *this;
}

GitEnvironment& GitEnvironment::test_identity() {
  return set("GIT_AUTHOR_NAME", "Test Author")
      .set("GIT_AUTHOR_EMAIL", "author@example.com")
      .set("GIT_COMMITTER_NAME", "Test Committer")
      .set("GIT_COMMITTER_EMAIL", "committer@example.com");
}

// With dates pinned, commits with equal content, parents, identity and message get equal ids, so
// separately built repositories can be compared.
GitEnvironment& GitEnvironment::fixed_dates() {
  return set("GIT_AUTHOR_DATE", "1700000000 +0000").set("GIT_COMMITTER_DATE", "1700000000 +0000");
}

GitEnvironment& GitEnvironment::unset(std::vector<std::string> names) {
  unset_.insert(unset_.end(), names.begin(), names.end());
  return *this;
}

// These variables, if inherited, would direct git to another repository or index than the one in
// its working directory.
GitEnvironment& GitEnvironment::own_repository() { return unset({"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"}); }

// The command true exits with 0 without touching the file, so git accepts the message it prepared.
GitEnvironment& GitEnvironment::no_editor() { return set("GIT_EDITOR", "true"); }

// The settings are copied into the registered object, so changing the builder afterwards has no
// effect on it.
test_area::FolderSetUp GitEnvironment::add(std::source_location where) const {
  return test_area::add_folder_environment(std::make_unique<GitEnvironmentSetUp>(own_home_, set_, unset_), where);
}

ServiceFixture::ServiceFixture() { init_context(ctx, run_dir.path); }

RepoFixture::RepoFixture() {
  repo = dir.path / "r";
  init_repo(repo);
}

}  // namespace ostrel::git_core::testing

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

namespace ostrel::git_core::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                           const std::filesystem::path& log) {
  std::vector<std::string> env_lines;
  for (char** e = environ; *e; ++e) env_lines.emplace_back(*e);
  for (const auto& kv : extra_env) {
    std::string key = kv.substr(0, kv.find('='));
    // Comparing up to and including the "=" replaces only the exact name: for "HOME=/x" the first
    // five characters must be "HOME=", so "HOMEDIR=/y" stays.
    std::erase_if(env_lines, [&](const std::string& l) { return l.compare(0, key.size() + 1, key + "=") == 0; });
    env_lines.push_back(kv);
  }
  // Ends with the test program, even one killed for its time limit.
  SpawnRequest req;
  req.argv = argv;
  req.env = std::move(env_lines);
  req.stdout_fd = STDOUT_FILENO;
  req.stderr_fd = STDERR_FILENO;
  UniqueFd log_fd;
  if (!log.empty()) {
    log_fd = UniqueFd(::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (log_fd.fd < 0) throw std::runtime_error("cannot open " + log.string());
    req.stdout_fd = req.stderr_fd = log_fd.fd;
  }
  SpawnResult started = spawn_process(req);
  if (!started.ok()) throw std::runtime_error("cannot start " + argv[0]);
  pid = started.pid;
}

// Returns -1 if the child is still running after the given time. Death by a signal gives 128 plus
// its number, so SIGKILL (9) gives 137. The status is kept because a child can be reaped only
// once; later calls return the stored value.
int ChildProcess::wait_exit(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!exited) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      exited = true;
      exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exit_status;
}

ChildProcess::~ChildProcess() {
  // A pid of 0 or below would make kill signal a group of processes, and the pid of a reaped child
  // may already belong to another process.
  if (pid <= 0 || exited) return;
  ::kill(pid, SIGTERM);
  // SIGTERM gets three seconds to work; after SIGKILL the blocking wait reaps the child so that no
  // zombie remains.
  if (wait_exit(3000) < 0) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

}  // namespace ostrel::git_core::testing
