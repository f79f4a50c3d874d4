// Start-up of the program: the listen address must be an IP address with a port, and only
// loopback addresses are served.
#include <grpcpp/generic/generic_stub.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/spawn.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/temp_dir.h"

namespace ostrel::diff_engine {
namespace {

ProcessResult start_with(const std::string& address) {
  auto env = environment_map();
  env["OSTREL_DIFF_ENGINE_ADDR"] = address;
  env["OSTREL_SERVICE_TOKEN"] = std::string(64, 'a');
  env["OSTREL_RUN_DIR"] = "/tmp/de-startup-unused";
  ProcessRun run{{OSTREL_DIFF_ENGINE_BINARY}, {}, environment_entries(env), std::nullopt};
  run.keeps_service_token = true;
  return run_process(run);
}

TEST(Startup, RefusesAddressesItMustNotServe) {
  struct Case {
    const char* address;
    const char* stderr_part;
  };
  for (const Case& c : std::vector<Case>{{"localhost:7000", "valid diff-engine address"},
                                         {"127.0.0.1", "valid diff-engine address"},
                                         {"127.0.0.1:99999", "valid diff-engine address"},
                                         {"0.0.0.0:7000", "loopback"}}) {
    const ProcessResult r = start_with(c.address);
    ASSERT_TRUE(r.started) << r.start_errno;
    EXPECT_NE(r.exit_code, 0) << c.address;
    EXPECT_NE(r.err.find(c.stderr_part), std::string::npos) << c.address << ": " << r.err;
  }
}

// The running program on a free loopback port, ended with SIGTERM.
struct RunningEngine {
  pid_t pid = -1;
  int port = ::ostrel::testing::free_loopback_port();
  explicit RunningEngine(const std::string& run_dir) {
    auto env = environment_map();
    env["OSTREL_DIFF_ENGINE_ADDR"] = "127.0.0.1:" + std::to_string(port);
    env["OSTREL_RUN_DIR"] = run_dir;
    SpawnRequest req;  // ends with the test program, even one killed for its time limit
    req.argv = {OSTREL_DIFF_ENGINE_BINARY};
    req.env = environment_entries(env);
    req.stdout_fd = STDOUT_FILENO;
    req.stderr_fd = STDERR_FILENO;
    pid = spawn_process(req).pid;
  }
  ~RunningEngine() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

grpc::Status raw_call(const std::shared_ptr<grpc::Channel>& ch, const std::string& method, std::string body) {
  grpc::GenericStub stub(ch);
  grpc::ClientContext ctx;
  ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(60));
  grpc::Slice slice(std::move(body));
  grpc::ByteBuffer request(&slice, 1), reply;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  grpc::Status result;
  stub.UnaryCall(&ctx, method, grpc::StubOptions(), &request, &reply, [&](grpc::Status st) {
    std::lock_guard lock(mu);
    result = std::move(st);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(mu);
  cv.wait(lock, [&] { return done; });
  return result;
}

// gRPC's own receive cap refuses a huge request; a request just above 4 MiB still gets the
// checker's text.
TEST(Startup, OversizedRequestsAreRefusedWithoutBeingBuffered) {
  ::ostrel::testing::TempDir tmp;
  ::setenv("OSTREL_SERVICE_TOKEN", std::string(64, 'b').c_str(), 1);
  RunningEngine engine((tmp.path / "run").string());
  ASSERT_GT(engine.pid, 0);
  ASSERT_TRUE(::ostrel::testing::wait_for_loopback_port(engine.port));
  auto channel = make_backend_channel("127.0.0.1:" + std::to_string(engine.port));
  const std::string method = "/gitclient.v1.DiffService/GetDiff";
  // Field 1 (repo_id) as one long length-delimited value.
  auto request_of = [](std::size_t size) {
    std::string body(size, 'x');
    body[0] = '\x0a';
    std::size_t len = size - 6;
    for (int i = 1; i <= 5; ++i, len >>= 7) body[i] = static_cast<char>((len & 0x7f) | (i < 5 ? 0x80 : 0));
    return body;
  };

  grpc::Status just_above = raw_call(channel, method, request_of(4 * 1024 * 1024 + 1));
  EXPECT_EQ(just_above.error_code(), grpc::StatusCode::OUT_OF_RANGE) << just_above.error_message();
  EXPECT_EQ(just_above.error_message(),
            "Error, message length too large: found 4194305 bytes, the limit is: 4194304 bytes");

  // Far above the cap: gRPC itself refuses it, not the checker after a copy of its own.
  grpc::Status huge = raw_call(channel, method, request_of(64u * 1024 * 1024));
  EXPECT_EQ(huge.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << huge.error_message();
  // The program still answers.
  grpc::Status small = raw_call(channel, method, "");
  EXPECT_EQ(small.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << small.error_message();
  ::unsetenv("OSTREL_SERVICE_TOKEN");
}

}  // namespace
}  // namespace ostrel::diff_engine
