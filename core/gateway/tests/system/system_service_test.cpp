// SystemService answered inside the gateway.
#include <gtest/gtest.h>
#include <git2.h>

#include <fstream>

#include "support/harness.h"
#include "system/health.h"
#include "system/system_service.h"

namespace ostrel::gateway::test {
namespace {

using namespace supervisor;
using namespace system;
using forwarding::InnerClients;
using trust::TrustAudit;
using trust::TrustEnforcer;

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

// Builds a supervision record by hand, so health rules can be checked without starting any
// process.
ServiceState state(const std::string& name, ServiceStatus status, uint32_t restarts,
                   std::optional<std::string> error = std::nullopt) {
  ServiceState s;
  s.name = name;
  s.status = status;
  s.restarts = restarts;
  s.last_error = std::move(error);
  return s;
}

// The cases fix how records turn into health. Starting and Failed make the whole report not ok,
// with the reason added when there is one. Stopped counts as fine and gives no warning. A running
// service that was restarted warns but stays ok, so a warning alone doesn't mean ill health.
TEST(System, HealthFromSupervisionRecords) {
  struct Case {
    const char* name;
    std::vector<ServiceState> services;
    bool ok;
    std::vector<std::string> warnings;
  };
  std::vector<Case> cases = {
      {"supervision off", {}, true, {}},
      {"running after restarts",
       {state("ostrel-search", ServiceStatus::Running, 3)},
       true,
       {"ostrel-search restarted 3 time(s)"}},
      {"running, never restarted", {state("ostrel-cred", ServiceStatus::Running, 0)}, true, {}},
      {"failed with reason",
       {state("ostrel-diff-engine", ServiceStatus::Failed, 7, "exit status exit status: 1")},
       false,
       {"ostrel-diff-engine unavailable: exit status exit status: 1"}},
      {"starting", {state("ostrel-indexer", ServiceStatus::Starting, 2)}, false, {"ostrel-indexer unavailable"}},
      {"stopped", {state("ostrel-ai-engine", ServiceStatus::Stopped, 0)}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument is the telemetry flag, which is passed through whatever the services
    // look like.
    v1::HealthInfo h = health_report(c.services, true);
    EXPECT_EQ(h.ok(), c.ok);
    // Compares the full list, so an extra warning or a different order fails as well.
    EXPECT_EQ(std::vector<std::string>(h.warnings().begin(), h.warnings().end()), c.warnings);
    EXPECT_TRUE(h.telemetry_enabled());
  }
}

// The service with its real stores but no gRPC server: tests call its methods directly. Members
// are built in the order declared, and svc must stay last because its initialiser uses dir,
// remotes and supervisor.
struct SystemFixture {
  TempDir dir;
  std::shared_ptr<RepoRemoteStore> remotes = std::make_shared<RepoRemoteStore>();
  SupervisorHandle supervisor;
  SystemSvc svc;
  // By default the telemetry file lies in the fixture's own folder, so no test sees a preference
  // stored by another.
  explicit SystemFixture(std::filesystem::path telemetry_file = {})
      : svc(SystemDeps{TelemetryStore::load(telemetry_file.empty() ? dir.path / "telemetry.json" : telemetry_file),
                       InnerClients{}, remotes, supervisor,
                       std::make_shared<const TrustEnforcer>(formats::TrustSettings{}, TrustAudit{dir.path / "audit"}),
                       nullptr}) {}
};

TEST(System, VersionAndHealth) {
  SystemFixture f;
  v1::VersionInfo v;
  ASSERT_TRUE(f.svc.Version(nullptr, nullptr, &v).ok());
  int major, minor, rev;
  // The expected version is asked from the linked library at run time, so an upgrade of libgit2
  // doesn't break the test.
  git_libgit2_version(&major, &minor, &rev);
  EXPECT_EQ(v.version(), "0.1.0");
  EXPECT_EQ(v.build(), "");
  EXPECT_EQ(v.protocol(), "v1");
  EXPECT_EQ(v.libgit2_version(), std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(rev));

  // A record that was only registered, never marked running, already makes the report not ok; it
  // has no error yet, so the warning ends without a reason.
  f.supervisor.register_service("ostrel-git-core");
  v1::HealthInfo h;
  ASSERT_TRUE(f.svc.Health(nullptr, nullptr, &h).ok());
  EXPECT_FALSE(h.ok());
  ASSERT_EQ(h.warnings_size(), 1);
  EXPECT_EQ(h.warnings(0), "ostrel-git-core unavailable");
}

TEST(System, ProgressRepliesShareOneSequence) {
  SystemFixture f;
  v1::SyncRepoRemotesRequest sync;
  // The id is padded with spaces and a no-break space (U+00A0). The lookups below use plain
  // "repo-1", so both kinds must be trimmed before storing.
  sync.set_repo_id("  repo-1 \u00a0");
  auto* r = sync.add_remotes();
  r->set_name("origin");
  r->add_urls("https://example.test/a.git");
  v1::OperationProgress p1, p2, p3;
  ASSERT_TRUE(f.svc.SyncRepoRemotes(nullptr, &sync, &p1).ok());
  EXPECT_EQ(p1.seq(), 1u);
  EXPECT_EQ(p1.phase(), "repo-remotes-synced");
  EXPECT_TRUE(p1.done());
  EXPECT_EQ(p1.percent(), 100u);
  EXPECT_FALSE(p1.has_error());
  ASSERT_EQ(f.remotes->remotes("repo-1").size(), 1u);
  EXPECT_EQ(f.remotes->remotes("repo-1")[0].urls(0), "https://example.test/a.git");

  v1::TelemetryRequest on;
  on.set_enabled(true);
  ASSERT_TRUE(f.svc.SetTelemetry(nullptr, &on, &p2).ok());
  // The number follows on from the remote sync above: different methods draw from one counter.
  EXPECT_EQ(p2.seq(), 2u);
  EXPECT_EQ(p2.phase(), "telemetry-enabled");
  v1::HealthInfo h;
  f.svc.Health(nullptr, nullptr, &h);
  EXPECT_TRUE(h.telemetry_enabled());

  // An id that is blank after trimming is still answered with OK and takes number 3, but nothing
  // is stored, neither under the raw id nor under the empty one.
  sync.set_repo_id("   ");
  ASSERT_TRUE(f.svc.SyncRepoRemotes(nullptr, &sync, &p3).ok());
  EXPECT_EQ(p3.seq(), 3u);
  EXPECT_TRUE(f.remotes->remotes("   ").empty());
  EXPECT_TRUE(f.remotes->remotes("").empty());

  v1::OperationProgress refresh;
  EXPECT_EQ(f.svc.RefreshForgeAdapters(nullptr, nullptr, &refresh).error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

TEST(System, TelemetryThatCannotBeStoredFailsButStandsInMemory) {
  TempDir dir;
  // A regular file stands where the telemetry folder would have to be, so creating that folder
  // fails whatever rights the test runs with.
  std::ofstream(dir.path / "blocker") << "file";
  SystemFixture f(dir.path / "blocker" / "telemetry.json");
  v1::TelemetryRequest on;
  on.set_enabled(true);
  v1::OperationProgress p;
  grpc::Status st = f.svc.SetTelemetry(nullptr, &on, &p);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(),
            "failed to persist telemetry preference: creating telemetry directory " + (dir.path / "blocker").string());
  v1::HealthInfo h;
  f.svc.Health(nullptr, nullptr, &h);
  // The new value holds for the running service even though the call returned INTERNAL.
  EXPECT_TRUE(h.telemetry_enabled());
  v1::OperationProgress next;
  v1::SyncRepoRemotesRequest sync;
  // This request names no repository, yet it succeeds and shows the next number in the sequence.
  ASSERT_TRUE(f.svc.SyncRepoRemotes(nullptr, &sync, &next).ok());
  EXPECT_EQ(next.seq(), 1u);  // the failure took no number
}

}  // namespace
}  // namespace ostrel::gateway::test
