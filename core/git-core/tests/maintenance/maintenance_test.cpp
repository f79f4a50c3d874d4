// Maintenance runs against git itself: each task the service runs must leave what `git
// maintenance run --task=<name>` leaves on an identical twin, and the status file must tell the
// application what ran, what runs and what failed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "maintenance/run.h"
#include "maintenance/status_file.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/common/testing/tls_peer.h"
#include "repo/registry.h"
#include "service/repository_service.h"
#include "tests/support/fixture.h"

namespace ostrel::git_core::maintenance {
namespace {

using namespace gitclient::v1;
using testing::git;
using testing::init_repo;
using testing::run;
using testing::TempDir;
namespace fs = std::filesystem;

const auto kMaintenanceEnv = testing::GitEnvironment().own_home().test_identity().own_repository().add();

// What the four tasks leave: loose objects and packs, packed references, commit-graph files and
// prefetched references.
std::string maintained_state(const fs::path& repo) {
  // Cutting at "size-pack" also drops the lines git prints after it. What remains covers the loose
  // objects, the packed objects and the number of packs.
  std::string s = run({"git", "count-objects", "-v"}, repo).out;
  s = s.substr(0, s.find("size-pack"));  // counts only; pack sizes vary with compression order
  // The placeholder keeps a missing file distinct from an empty one when two states are compared.
  s += "packed-refs:\n" + read_file(repo / ".git" / "packed-refs").value_or("(none)\n");
  // Lists the names of the graph files, whether git wrote one file or a chain in a subfolder.
  s += "commit-graph:\n" + run({"find", ".git/objects/info", "-name", "*graph*", "-type", "f"}, repo).out;
  // for-each-ref prints the object id along with the name, so the comparison covers where the
  // references point too.
  s += "prefetch:\n" + run({"git", "for-each-ref", "refs/prefetch"}, repo).out;
  return s;
}

// The origin is built once and shared by the suite, while the clone, the service and its run
// folder are made anew for each test.
struct MaintenanceFixture : ::testing::Test {
  // Held by pointer so that the folder is created and removed with the suite and not during static
  // initialisation and destruction.
  static inline std::unique_ptr<TempDir> seed_dir;
  static void SetUpTestSuite() {
    seed_dir = std::make_unique<TempDir>();
    fs::path s = seed_dir->path / "seed";
    init_repo(s);
    // Three commits to the same file give the object and commit-graph tasks some history to work
    // on.
    for (int i = 0; i < 3; ++i) testing::commit_file(s, "f.txt", std::to_string(i) + "\n", "c" + std::to_string(i));
    // A second branch on the origin, which the prefetch task has to bring in; a test looks for it
    // under refs/prefetch.
    git(s, {"branch", "side"});
    git(seed_dir->path, {"clone", "-q", "--bare", s.string(), (seed_dir->path / "origin.git").string()});
  }
  static void TearDownTestSuite() { seed_dir.reset(); }

  TempDir dir;
  // Holds what the service reads and writes for itself, such as the status files and trust.json,
  // apart from the clones in dir.
  TempDir run_dir;
  ServiceContext ctx;
  // Built from ctx, so ctx has to stay declared before it.
  service::MaintenanceServiceImpl svc{ctx};
  fs::path work;
  std::string id;
  grpc::ServerContext rpc_ctx;

  void SetUp() override {
    // The context is set up before the repository is registered in it; the id returned then names
    // both the request and the status file.
    init_context(ctx, run_dir.path);
    work = clone("work");
    id = repo::register_repo(ctx, work);
  }
  // The clone's origin is a local path, so prefetch works without a network unless a test changes
  // the URL.
  fs::path clone(const std::string& name) {
    git(dir.path, {"clone", "-q", (seed_dir->path / "origin.git").string(), name});
    return dir.path / name;
  }
  // Takes the id as an argument so that a test can pass an unknown one; the overload below uses
  // the registered repository. A successful call also has its progress message checked here.
  grpc::Status run_tasks(bool gc, bool repack, bool commit_graph, bool bloom, const std::string& repo_id) {
    MaintenanceRequest req;
    req.mutable_repo_id()->set_value(repo_id);
    req.set_gc(gc);
    req.set_repack(repack);
    req.set_commit_graph(commit_graph);
    req.set_bloom_filters(bloom);
    OperationProgress resp;
    auto st = svc.Run(&rpc_ctx, &req, &resp);
    if (st.ok()) testing::expect_finished_in_one_step(resp, "maintenance:run");
    return st;
  }
  grpc::Status run_tasks(bool gc, bool repack, bool commit_graph, bool bloom) {
    return run_tasks(gc, repack, commit_graph, bloom, id);
  }
  fs::path status_path() const { return run_dir.path / "maintenance_status" / (id + ".json"); }
  // Reads the file anew on each call. A missing or unreadable file records a failure and yields an
  // empty status, so the test goes on to its own checks.
  MaintenanceStatusFile status() const {
    auto text = read_file(status_path());
    EXPECT_TRUE(text.has_value());
    auto parsed = formats::parse_maintenance_status(text.value_or(""));
    EXPECT_TRUE(parsed.ok()) << text.value_or("");
    return parsed ? *parsed : MaintenanceStatusFile{};
  }
};

TEST_F(MaintenanceFixture, MaintenanceTasksMatchGit) {
  // Cloned from the same origin as the first repository, so both start from the same state.
  fs::path twin = clone("twin");
  EXPECT_FALSE(fs::exists(status_path()));
  struct Step {
    bool gc, repack, commit_graph, bloom;
    std::vector<std::string> tasks;
  };
  // No flag at all means gc. The repack flag runs pack-refs and the bloom flag runs prefetch; with
  // all four set, the tasks run in the order of the flags.
  const std::vector<Step> steps = {
      {false, false, false, false, {"gc"}},
      {false, true, false, false, {"pack-refs"}},
      {false, false, true, false, {"commit-graph"}},
      {false, false, false, true, {"prefetch"}},
      {true, true, true, true, {"gc", "pack-refs", "commit-graph", "prefetch"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.tasks.front());
    // Taken in whole seconds before the run; together with the clock after it, this brackets the
    // recorded time.
    uint64_t before = unix_seconds_now();
    ASSERT_TRUE(run_tasks(step.gc, step.repack, step.commit_graph, step.bloom).ok());
    // The steps build on each other in the same two clones, so the twin must get the same tasks in
    // the same order to stay comparable.
    for (const auto& task : step.tasks) git(twin, {"maintenance", "run", "--task=" + task});
    EXPECT_EQ(maintained_state(work), maintained_state(twin));
    auto s = status();
    EXPECT_EQ(s.last_tasks, step.tasks);
    ASSERT_TRUE(s.last_run_at.has_value());
    EXPECT_GE(*s.last_run_at, before);
    EXPECT_LE(*s.last_run_at, unix_seconds_now());
    EXPECT_FALSE(s.last_error.has_value());
    EXPECT_FALSE(s.in_progress.has_value());
  }
  // Equal states would also result if prefetch had done nothing on either side, so this checks
  // that it really brought in the branch.
  EXPECT_NE(maintained_state(work).find("refs/prefetch/remotes/origin/side"), std::string::npos);
  // All four keys, null for the absent ones, pretty-printed without a final line feed.
  std::string text = read_file(status_path()).value();
  // The 17 characters are the brace, the line feed, two spaces and the 13 characters of the quoted
  // key, so "last_run_at" must be the first key.
  EXPECT_EQ(text.substr(0, 17), "{\n  \"last_run_at\"");
  EXPECT_NE(text.find("\"last_error\": null,\n  \"in_progress\": null\n}"), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n');
}

// A fake git on PATH fails the commit-graph task and copies the status file as it stood while
// that task ran.
TEST_F(MaintenanceFixture, MaintenanceFailingTaskEndsTheRun) {
  // A good run first, so there are a time and a task list that the failing run must leave alone.
  ASSERT_TRUE(run_tasks(true, false, false, false).ok());
  const MaintenanceStatusFile after_gc = status();

  fs::path bin = dir.path / "bin";
  fs::path seen = dir.path / "seen.json";
  // Looked up before PATH changes; otherwise the script below would find itself and call itself
  // without end.
  std::string real_git = run({"sh", "-c", "command -v git"}).out;
  real_git.pop_back();
  // The script acts only on the commit-graph argument: it copies the status file, writes to stderr
  // and exits with 3. Other calls go to the real git with their arguments unchanged.
  testing::write(bin / "git",
                 "#!/bin/sh\nfor a in \"$@\"; do\n  if [ \"$a\" = --task=commit-graph ]; then\n"
                 "    cp '" +
                     status_path().string() + "' '" + seen.string() +
                     "'\n"
                     "    echo 'commit-graph broke' >&2; exit 3\n  fi\ndone\nexec '" +
                     real_git + "' \"$@\"\n");
  // Without the execute permission the script could not be run in place of git.
  fs::permissions(bin / "git", fs::perms::owner_all);
  std::string old_path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  auto st = run_tasks(false, true, true, true);
  ::setenv("PATH", old_path.c_str(), 1);

  // PATH is restored before this check, because a failing ASSERT leaves the test at once and later
  // tests would inherit the fake git.
  ASSERT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), "GIT.MAINTENANCE.FAILED: " + work.string() + " -> commit-graph broke");
  // This is the copy the script took, so it shows what the application would read during the run.
  auto during = formats::parse_maintenance_status(read_file(seen).value_or(""));
  ASSERT_TRUE(during.ok());
  ASSERT_TRUE(during->in_progress.has_value());
  EXPECT_EQ(during->in_progress->task, "commit-graph");
  // The index counts from zero: of the three tasks, pack-refs is 0, commit-graph is 1 and prefetch
  // is 2.
  EXPECT_EQ(during->in_progress->index, 1u);
  EXPECT_EQ(during->in_progress->total, 3u);
  EXPECT_FALSE(during->last_error.has_value());
  // While a run is going on, the file still names the tasks of the last good run, here gc.
  EXPECT_EQ(during->last_tasks, after_gc.last_tasks);

  auto failed = status();
  EXPECT_EQ(failed.last_error, "Task commit-graph failed: commit-graph broke");
  // The failure also clears the progress entry, so the application does not go on showing a
  // running task.
  EXPECT_FALSE(failed.in_progress.has_value());
  // The time and the task list describe the last successful run, so a failed one changes neither,
  // even though pack-refs had succeeded.
  EXPECT_EQ(failed.last_run_at, after_gc.last_run_at);
  EXPECT_EQ(failed.last_tasks, after_gc.last_tasks);
  // pack-refs ran before it, prefetch never ran.
  EXPECT_TRUE(fs::exists(work / ".git" / "packed-refs"));
  EXPECT_EQ(run({"git", "for-each-ref", "refs/prefetch"}, work).out, "");

  // The next good run clears the error.
  ASSERT_TRUE(run_tasks(false, true, false, false).ok());
  EXPECT_FALSE(status().last_error.has_value());
  EXPECT_EQ(status().last_tasks, (std::vector<std::string>{"pack-refs"}));
}

TEST_F(MaintenanceFixture, MaintenanceStatusFileReading) {
  struct Case {
    std::string text;
    bool readable;
  };
  // Only last_tasks is required; the other keys may be null or absent, and an unknown key is
  // accepted. A repeated key, a negative time, a value of the wrong type or a progress entry
  // without started_at makes the file unreadable.
  const std::vector<Case> cases = {
      {R"({"last_tasks":[]})", true},
      {R"({"last_run_at":null,"last_tasks":["gc"],"last_error":null,"in_progress":null,"other":1})", true},
      {R"({"last_tasks":[],"in_progress":{"task":"gc","index":0,"total":1,"started_at":5}})", true},
      {R"({"last_run_at":5})", false},
      {R"({"last_tasks":[],"last_tasks":[]})", false},
      {R"({"last_tasks":[],"last_run_at":"5"})", false},
      {R"({"last_tasks":[],"last_run_at":-1})", false},
      {R"({"last_tasks":[1]})", false},
      {R"({"last_tasks":[],"in_progress":{"task":"gc","index":0,"total":1}})", false},
      {"[]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(formats::parse_maintenance_status(c.text).ok(), c.readable) << c.text;

  MaintenanceStatusFile full{7, {"gc", "prefetch"}, "Task x failed: y", MaintenanceProgressEntry{"prefetch", 1, 2, 9}};
  EXPECT_EQ(formats::serialize_maintenance_status(full),
            "{\n  \"last_run_at\": 7,\n  \"last_tasks\": [\n    \"gc\",\n    \"prefetch\"\n  ],\n"
            "  \"last_error\": \"Task x failed: y\",\n  \"in_progress\": {\n    \"task\": \"prefetch\",\n"
            "    \"index\": 1,\n    \"total\": 2,\n    \"started_at\": 9\n  }\n}");
  // What the writer produces, the reader must turn back into an equal value.
  EXPECT_EQ(formats::parse_maintenance_status(formats::serialize_maintenance_status(full)).value(), full);
  EXPECT_EQ(formats::serialize_maintenance_status({}),
            "{\n  \"last_run_at\": null,\n  \"last_tasks\": [],\n  \"last_error\": null,\n  \"in_progress\": null\n}");

  // An unreadable file is replaced by the next run.
  EXPECT_TRUE(write_file_atomic(status_path(), R"({"last_run_at":5,"last_error":"old"})").ok());
  // The text just written has no last_tasks and so does not parse; the run must not fail because
  // of it.
  ASSERT_TRUE(run_tasks(false, true, false, false).ok());
  EXPECT_EQ(status().last_tasks, (std::vector<std::string>{"pack-refs"}));
  // The "old" error is not carried over from the unreadable file.
  EXPECT_FALSE(status().last_error.has_value());
}

TEST_F(MaintenanceFixture, MaintenanceRefusals) {
  auto unknown = run_tasks(true, false, false, false, "no-such-id");
  EXPECT_EQ(unknown.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(unknown.error_message(), "repository not opened in this session");
  // A request without an id gets a different code from one with an unknown id.
  MaintenanceRequest no_id;
  OperationProgress resp;
  auto st = svc.Run(&rpc_ctx, &no_id, &resp);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_EQ(st.error_message(), "repo_id is required");
  // Both refusals come before anything is written, so not even the status folder exists.
  EXPECT_FALSE(fs::exists(run_dir.path / "maintenance_status"));
}

// Prefetch reaches the network: over git's own protocol on loopback it fills refs/prefetch, and a
// certificate pin that does not match stops it before git starts.
TEST_F(MaintenanceFixture, MaintenancePrefetchOverTheNetwork) {
  int port = ::ostrel::testing::free_loopback_port();
  // The base path maps "/origin.git" in the URL to the bare clone in the seed folder, and
  // --export-all serves it without a marker file in the repository.
  testing::ChildProcess daemon(
      {"git", "daemon", "--export-all", "--reuseaddr", "--listen=127.0.0.1", "--port=" + std::to_string(port),
       "--base-path=" + seed_dir->path.string(), seed_dir->path.string()},
      {"GIT_CONFIG_NOSYSTEM=1"});
  // The daemon needs a moment to start listening; a fetch sent too early would be refused.
  ASSERT_TRUE(::ostrel::testing::wait_for_loopback_port(port));
  git(work, {"remote", "set-url", "origin", "git://127.0.0.1:" + std::to_string(port) + "/origin.git"});
  ASSERT_TRUE(run_tasks(false, false, false, true).ok());
  EXPECT_NE(run({"git", "for-each-ref", "refs/prefetch"}, work).out.find("refs/prefetch/remotes/origin/main"),
            std::string::npos);

  ::ostrel::testing::TlsPeer server;
  // A SHA-256 digest has 64 hexadecimal digits, so the pin has the right form but differs from the
  // server's certificate.
  const std::string digest(64, 'A');
  git(work, {"remote", "set-url", "origin", "https://127.0.0.1:" + std::to_string(server.port()) + "/r.git"});
  // The pin applies to a host and port together, so the file has to name the port this server was
  // given.
  EXPECT_TRUE(write_file_atomic(run_dir.path / "security" / "trust.json",
                                R"({"pinned_certs":[{"host":"127.0.0.1","port":)" + std::to_string(server.port()) +
                                    R"(,"sha256":")" + digest + R"("}]})")
                  .ok());
  const std::string mismatch = "TLS pin mismatch for 127.0.0.1:" + std::to_string(server.port()) + ". Expected " +
                               digest + " but got " + server.hex() + ".";
  auto st = run_tasks(false, false, false, true);
  // The same mismatch text reaches the caller with the repository path in front and the status
  // file with the task name in front.
  EXPECT_EQ(st.error_message(), "GIT.MAINTENANCE.FAILED: " + work.string() + " -> " + mismatch);
  EXPECT_EQ(status().last_error, "Task prefetch failed: " + mismatch);
  // Local tasks never probe.
  EXPECT_TRUE(run_tasks(false, true, false, false).ok());
}

}  // namespace
}  // namespace ostrel::git_core::maintenance
