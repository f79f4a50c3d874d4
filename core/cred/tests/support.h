// Fixtures of the credential service tests: temporary folders, child processes, a server in-process.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/credential_server.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::cred::testing {

using TempDir = ::ostrel::testing::TempDir;
using metadata::load_metadata;
using service::CredentialServer;
using store::CredentialRuntime;
using store::SecretStore;

// Sets an environment variable for the scope and restores the old value.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

struct CmdResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs argv (no shell) in cwd to completion, feeding `input`. `extra_env` entries "NAME=value" set
// NAME for the child, a bare "NAME" removes it. Throws when the program cannot be started.
CmdResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
              const std::string& input = {}, const std::vector<std::string>& extra_env = {});

// A child process that is killed and reaped at scope end; `extra_env` as for `run`.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  // Waits for the process to end by itself; its exit status, or -1.
  int wait();

 private:
  pid_t pid_ = -1;
};

// A CredentialService served in this process on a free loopback port, over the given secret store.
struct InProcessService {
  InProcessService(const std::filesystem::path& run_dir, std::shared_ptr<SecretStore> store);
  ~InProcessService();
  std::string address() const { return "127.0.0.1:" + std::to_string(port); }
  std::shared_ptr<const CredentialRuntime> runtime;
  std::unique_ptr<CredentialServer> service;
  int port = 0;  // before `server`, which fills it in
  std::unique_ptr<grpc::Server> server;
};

std::string read_text(const std::filesystem::path& file);

}  // namespace ostrel::cred::testing
