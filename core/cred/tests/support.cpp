/*
 * Starts the programs and servers that the tests talk to, and cleans up after them. A program
 * either runs to completion with its output captured, or stays up beside the test, writing to the
 * test's own stdout and stderr, until its guard ends it. Extra variables are laid over this
 * process's environment at the moment of the start, so a ScopedEnv in force then counts too. The
 * service token is set during static initialization, before any test runs.
 */
#include "tests/support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::cred::testing {
namespace {

// This process's environment with `extra` applied.
std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
  auto env = environment_map();
  for (const auto& x : extra) {
    // Splits at the first "=", so a value may contain more of them: "A=unix:path=/x" sets A to
    // "unix:path=/x".
    auto eq = x.find('=');
    if (eq == std::string::npos) env.erase(x);
    else env[x.substr(0, eq)] = x.substr(eq + 1);
  }
  return environment_entries(env);
}

pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra_env) {
  // Ends with the test program, even one killed for its time limit.
  SpawnRequest req;
  req.argv = argv;
  req.env = merged_env(extra_env);
  req.stdout_fd = STDOUT_FILENO;
  req.stderr_fd = STDERR_FILENO;
  SpawnResult started = spawn_process(req);
  if (!started.ok()) throw std::runtime_error("cannot start " + argv[0]);
  return started.pid;
}

// Every test process talks to its own servers with one fixed token (read once per process).
const bool token_set = [] {
  setenv("OSTREL_SERVICE_TOKEN", "cred-test-token-4f1d", 1);
  return true;
}();

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // had_ tells an unset variable from an empty one, which must be restored differently. The value
  // is copied because setenv may invalidate getenv's pointer.
  if (const char* old = std::getenv(name_.c_str())) {
    had_ = true;
    old_ = old;
  }
  if (value) setenv(name_.c_str(), value, 1);
  else unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

CmdResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd, const std::string& input,
              const std::vector<std::string>& extra_env) {
  ProcessRun spec;
  spec.argv = argv;
  spec.cwd = cwd;
  if (!extra_env.empty()) spec.env = merged_env(extra_env);
  if (!input.empty()) spec.input = input;
  ProcessResult p = run_process(spec);
  if (!p.started) throw std::runtime_error("cannot start " + argv[0]);
  return CmdResult{p.exit_code, std::move(p.out), std::move(p.err)};
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
  pid_ = spawn(argv, extra_env);
}

Child::~Child() {
  // After wait() the pid is -1, and kill(-1) would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

int Child::wait() {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

InProcessService::InProcessService(const std::filesystem::path& run_dir, std::shared_ptr<SecretStore> store)
    : runtime(std::make_shared<const CredentialRuntime>(run_dir, std::move(store))),
      service(std::make_unique<CredentialServer>(runtime, load_metadata(run_dir))),
      server(ostrel::testing::serve_backend("127.0.0.1:0", {service.get()}, &port)) {}

// Stops the calls before the service and runtime they use are destroyed.
InProcessService::~InProcessService() { server->Shutdown(); }

// A file that can't be opened reads as an empty string, not as an error.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace ostrel::cred::testing
