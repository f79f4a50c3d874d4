// The git service's credential road for one test: a fake credential service holding one login,
// the token file our helper reads (git hands it no token of ours), the variables that point the
// helper there, and the context told to configure the helper for every git child.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <grpcpp/grpcpp.h>

#include "context/context.h"
#include "base/self_command.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
#include "tests/support/fake_credential_service.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::testing {

// Sets a variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class CredentialLogin {
 public:
  // `helper_bin` is the built git service, which answers git as its credential helper.
  CredentialLogin(ServiceContext& ctx, const std::filesystem::path& run_dir, const std::string& helper_bin)
      : server_(ostrel::testing::serve_backend("127.0.0.1:0", {&service_}, &port_)),
        cred_addr_("OSTREL_CRED_ADDR", "127.0.0.1:" + std::to_string(port_)),
        run_dir_("OSTREL_RUN_DIR", run_dir.string()),
        no_prompt_("GIT_TERMINAL_PROMPT", "0") {
    std::filesystem::create_directories(run_dir / "security");
    EXPECT_TRUE(write_file_atomic(run_dir / "security" / "service_token", service_token().value(), 0600).ok());
    ctx.credential_helper = "!" + shell_double_quote(helper_bin) + " credential-helper";
  }
  ~CredentialLogin() {
    if (server_) server_->Shutdown();
  }

  // Stores the login `user`/`secret` for `host` ("http://127.0.0.1" for a loopback server).
  void store(const std::string& host, const std::string& user, const std::string& secret) {
    gitclient::v1::CredentialMetadata login;
    login.set_id("login");
    login.set_host(host);
    login.set_kind(static_cast<gitclient::v1::CredentialKind>(1));
    login.set_username(user);
    login.set_label("test login");
    std::lock_guard lock(service_.mu);
    service_.listed = {login};
    service_.secrets = {{"login", secret}};
  }
  // How many times the helper asked for a secret.
  std::size_t reveals() {
    std::lock_guard lock(service_.mu);
    return service_.revealed.size();
  }

 private:
  FakeCredentialService service_;
  int port_ = 0;
  std::unique_ptr<grpc::Server> server_;
  ScopedVariable cred_addr_, run_dir_, no_prompt_;
};

}  // namespace ostrel::git_core::testing
