// Start-up of the program: the listen address must be an IP address with a port, and only
// loopback addresses are served.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "ostrel/common/process.h"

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

}  // namespace
}  // namespace ostrel::diff_engine
