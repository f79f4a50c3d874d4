/*
 * Builds and runs git child processes and collects their exit status, output and error text. Every
 * run goes through run_git: it loads the trust settings, probes the certificate pins where they
 * apply, assembles arguments and environment, spawns git and pumps its pipes until both outputs
 * end. The small wrappers further down only fill in a GitRun and turn the GitResult into an
 * Expected. Pins are probed before the spawn, so a failed probe means git never starts. Nothing is
 * cached between runs, so an edited trust file counts from the next command on.
 */
#include "logic/raw_git.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "logic/trust.h"

extern char** environ;

namespace ostrel::git_core {
namespace {

// A pipe end closed at scope exit.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  // A copy would close the same number twice, and by the second close another thread may have been
  // given that number for something else.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// O_CLOEXEC keeps these ends out of children that other threads spawn meanwhile; a stray copy of a
// write end would hold back the end of file the reader waits for. If opening fails, both ends stay
// at -1.
struct Pipe {
  Fd read, write;
  bool open() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    read.fd = p[0];
    write.fd = p[1];
    return true;
  }
};

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole service;
// with it ignored the write fails with EPIPE instead. Children get the default back at spawn.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    // Only the default action is replaced, so a handler installed elsewhere in the process stays
    // in place.
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  });
}

using EnvMap = std::map<std::string, std::string>;

EnvMap inherited_env() {
  EnvMap env;
  for (char** e = environ; e && *e; ++e) {
    // Splits at the first "=", so "A=b=c" gives the name "A" and the value "b=c". The map holds
    // one entry per name, which lets later edits replace a variable instead of adding a second
    // copy of it.
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  return env;
}

void apply_edits(EnvMap& env, const EnvEdits& edits) {
  for (const auto& [name, value] : edits) {
    if (value) env[name] = *value;
    else env.erase(name);
  }
}

// Later steps win: the inherited variables come first, then the trust edits, then the fixed
// settings, and run.env last, so a caller can override or remove anything set here.
EnvMap common_env(const Globals& g, const GitRun& run, const TrustSettings& trust) {
  EnvMap env = inherited_env();
  // Were the service itself started with one of these set, git would work on that repository or
  // index instead of the one found from run.cwd.
  for (const char* v : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_ALTERNATE_OBJECT_DIRECTORIES"}) env.erase(v);
  EnvEdits edits;
  apply_trust_env(edits, trust);
  apply_edits(env, edits);
  env["GIT_TERMINAL_PROMPT"] = "0";
  if (g.credential_helper) {
    // Git reads only the entries numbered below the count, so setting it to 2 also cuts off any
    // inherited ones from number 2 upwards. useHttpPath makes git tell the helper the path of the
    // repository and not just the host.
    env["GIT_CONFIG_COUNT"] = "2";
    env["GIT_CONFIG_KEY_0"] = "credential.helper";
    env["GIT_CONFIG_VALUE_0"] = *g.credential_helper;
    env["GIT_CONFIG_KEY_1"] = "credential.useHttpPath";
    env["GIT_CONFIG_VALUE_1"] = "true";
  }
  // No git child may wait for an editor the service has no terminal for.
  env["GIT_EDITOR"] = "true";
  // Keeps git from taking locks it can do without, such as the one "git status" uses to write back
  // a refreshed index, so a query does not get in the way of a command running beside it.
  if (run.read_only) env["GIT_OPTIONAL_LOCKS"] = "0";
  if (run.literal_pathspecs) env["GIT_LITERAL_PATHSPECS"] = "1";
  else env.erase("GIT_LITERAL_PATHSPECS");
  apply_edits(env, run.env);
  return env;
}

bool looks_like_url(std::string_view a) {
  if (a.empty() || a.front() == '-') return false;
  if (a.find("://") != std::string_view::npos) return true;
  auto at = a.find('@');
  auto colon = a.find(':');
  auto slash = a.find('/');
  return at != std::string_view::npos && colon != std::string_view::npos && at < colon &&
         (slash == std::string_view::npos || colon < slash);
}

// Returns the first argument that is neither a global option nor the value of one, and its
// position through index. For {"-c", "a=b", "fetch"} the value at 1 is skipped and "fetch" is
// returned with index 2. With no subcommand the result is empty and index is left untouched.
std::string subcommand_of(const std::vector<std::string>& args, std::size_t* index) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-c" || a == "-C" || a == "--git-dir" || a == "--work-tree" || a == "--namespace" ||
        a == "--config-env") {
      ++i;
      continue;
    }
    if (!a.empty() && a.front() == '-') continue;
    if (index) *index = i;
    return a;
  }
  return {};
}

// Probes the pins for the hosts this command may contact; success when nothing applies.
Expected<> check_pins(const GitRun& run, const TrustSettings& trust) {
  if (!run.check_pins || !git_reaches_network(run.args)) return success();
  if (trust.disable_cert_validation || trust.pinned_certs.empty()) return success();
  std::vector<std::string> urls = run.pin_urls;
  for (const auto& a : run.args)
    if (looks_like_url(a)) urls.push_back(a);
  if (auto r = enforce_pinned_certs_for_urls(urls, trust); !r) return r;
  // A clone has no repository to read remotes from yet, so its URLs are all there is to check.
  // Other commands may name a remote or nothing at all, so the remotes configured in run.cwd are
  // checked as well.
  if (subcommand_of(run.args, nullptr) == "clone" || run.cwd.empty()) return success();
  return enforce_pinned_certs(run.cwd, trust);
}

std::string errno_text(int err) { return std::strerror(err); }

}  // namespace

bool git_reaches_network(const std::vector<std::string>& args) {
  std::size_t i = 0;
  std::string sub = subcommand_of(args, &i);
  static const std::set<std::string> network{"fetch", "pull", "push", "clone", "ls-remote"};
  if (network.count(sub)) return true;
  if (sub == "submodule" || sub == "remote") {
    // Looks at the first word after the subcommand that is not an option: "remote -v update"
    // reaches the network, while plain "remote" or "remote add" does not.
    for (std::size_t k = i + 1; k < args.size(); ++k) {
      const std::string& a = args[k];
      if (!a.empty() && a.front() == '-') continue;
      return sub == "submodule" ? a == "update" : (a == "update" || a == "prune" || a == "show");
    }
  }
  return false;
}

// A returned text is the refusal and an empty result means the name may be used. Git would read a
// name with a leading "-" as an option.
std::optional<std::string> refuse_option_name(std::string_view name, std::string_view what) {
  if (!looks_like_option(name)) return std::nullopt;
  return std::string(what) + " must not begin with \"-\"";
}

GitResult run_git(const Globals& g, const GitRun& run) {
  ignore_sigpipe_once();
  GitResult result;
  TrustSettings trust = load_trust_settings(g.run_dir);
  if (auto pins = check_pins(run, trust); !pins) {
    result.error = pins.error;
    return result;
  }
  const char* start_failure = run.input ? "failed to execute git command with input" : "failed to execute git command";

  std::vector<std::string> argv{"git"};
  // core.fsmonitor can name a program for git to run. A "-c" setting outranks the configuration
  // files, so queries leave it off whatever the repository says.
  if (run.read_only) {
    argv.push_back("-c");
    argv.push_back("core.fsmonitor=false");
  }
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  // The pointers are taken only once argv is complete, because growing the vector could move the
  // strings and leave them dangling. The same holds for env_lines and cenv below.
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  EnvMap env = common_env(g, run, trust);
  std::vector<std::string> env_lines;
  env_lines.reserve(env.size());
  for (const auto& [k, v] : env) env_lines.push_back(k + "=" + v);
  std::vector<char*> cenv;
  for (auto& l : env_lines) cenv.push_back(l.data());
  cenv.push_back(nullptr);

  Pipe in, out, err;
  // The input pipe is opened only when there is input; otherwise in.write.fd stays at -1 and the
  // loop below leaves it out.
  if ((run.input && !in.open()) || !out.open() || !err.open()) {
    result.error = start_failure;
    return result;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (run.input) posix_spawn_file_actions_adddup2(&fa, in.read.fd, 0);
  else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out.write.fd, 1);
  posix_spawn_file_actions_adddup2(&fa, err.write.fd, 2);
  // Changes the directory in the child only. The service's own working directory is shared by all
  // its threads and must not move.
  if (!run.cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, run.cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // An ignored signal and the signal mask both survive exec. Without this reset git would inherit
  // the ignored SIGPIPE and, from the service's threads, blocked SIGTERM and SIGINT.
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "git", &fa, &attr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // The parent must drop the child's ends: while it held out.write or err.write itself, the reads
  // below would never see end of file and the loop would not finish.
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (rc != 0) {
    result.error = start_failure;
    return result;
  }
  result.started = true;

  // Feed the input and drain both outputs in one loop, so that git never blocks on a full pipe
  // whichever of them it writes first.
  std::size_t written = 0;
  int write_errno = 0;
  // POLLOUT promises only some room. A blocking write of a large input could therefore stall while
  // git, in turn, waits for its own output to be read.
  if (run.input) {
    ::fcntl(in.write.fd, F_SETFL, ::fcntl(in.write.fd, F_GETFL) | O_NONBLOCK);
    if (run.input->empty()) in.write.reset();
  }
  std::string buf(1 << 16, '\0');
  while (out.read.fd >= 0 || err.read.fd >= 0 || in.write.fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out.read.fd >= 0) fds[n++] = {out.read.fd, POLLIN, 0};
    if (err.read.fd >= 0) fds[n++] = {err.read.fd, POLLIN, 0};
    if (in.write.fd >= 0) fds[n++] = {in.write.fd, POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      write_errno = errno;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in.write.fd) {
        ssize_t w = ::write(in.write.fd, run.input->data() + written, run.input->size() - written);
        // A write may be partial: if 65536 of 200000 bytes are taken, the next one starts at
        // offset 65536. Closing the pipe after the last byte is what tells git that the input has
        // ended.
        if (w > 0) written += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) write_errno = errno;
        if (write_errno || written == run.input->size()) in.write.reset();
        continue;
      }
      Fd& src = fds[i].fd == out.read.fd ? out.read : err.read;
      ssize_t k = ::read(src.fd, buf.data(), buf.size());
      if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (k <= 0) {
        src.reset();
        continue;
      }
      (&src == &out.read ? result.out : result.err).append(buf.data(), static_cast<std::size_t>(k));
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      result.error = errno_text(errno);
      result.started = false;
      return result;
    }
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A failing git takes precedence over a write error, since an early exit by git is itself a
  // usual cause of EPIPE. A child killed by a signal arrives here with -1.
  if (result.exit_code != 0) {
    result.error = trim_ws(lossy_utf8(result.err));
  } else if (write_errno) {
    // git succeeded without taking all of its input: that is not the command we meant to run.
    result.exit_code = -1;
    result.error = errno_text(write_errno);
  }
  return result;
}

Expected<std::string> run_git_query_raw(const Globals& g, const std::filesystem::path& repo,
                                        std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  run.read_only = true;
  GitResult r = run_git(g, run);
  if (!r.ok()) {
    // Matches the exact text run_git sets when it cannot start git without input, so the two must
    // change together. Other failures, such as a pin mismatch, keep their own text.
    if (!r.started && r.error == "failed to execute git command") r.error = "failed to execute git query";
    return Expected<std::string>::fail(std::move(r.error));
  }
  return lossy_utf8(r.out);
}

Expected<std::string> run_git_query(const Globals& g, const std::filesystem::path& repo,
                                    std::vector<std::string> args) {
  auto r = run_git_query_raw(g, repo, std::move(args));
  if (!r) return r;
  return trim_ws(*r);
}

Expected<> run_git_command(const Globals& g, const std::filesystem::path& repo, std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  GitResult r = run_git(g, run);
  if (!r.ok()) return Expected<>::fail(std::move(r.error));
  return success();
}

Expected<> run_git_command_in_dir(const Globals& g, const std::optional<std::filesystem::path>& dir,
                                  std::vector<std::string> args) {
  GitRun run;
  run.args = std::move(args);
  // Without a directory run.cwd stays empty: git then runs in the service's own directory, and
  // check_pins looks only at URLs, not at configured remotes.
  if (dir) run.cwd = *dir;
  GitResult r = run_git(g, run);
  if (!r.ok()) return Expected<>::fail(std::move(r.error));
  return success();
}

Expected<> run_git_command_with_input(const Globals& g, const std::filesystem::path& repo,
                                      std::vector<std::string> args, std::string input) {
  GitRun run;
  run.args = std::move(args);
  run.cwd = repo;
  // An empty string still counts as input, so git gets a pipe that is closed at once rather than
  // /dev/null.
  run.input = std::move(input);
  GitResult r = run_git(g, run);
  if (!r.ok()) return Expected<>::fail(std::move(r.error));
  return success();
}

}  // namespace ostrel::git_core
