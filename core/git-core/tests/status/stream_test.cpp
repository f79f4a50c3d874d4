// The status stream following the indexer: with its timer set so far apart that only the
// indexer's batches can wake it, an update for a change still comes, and a batch of many paths
// (every time stamp moved) saves refreshed stat data into the index, never over a lock git holds.
// After each of a run of outside changes whose paths the batches name, the stream's status is
// git's own, whether it listed only those paths or the whole tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <tuple>
#include <functional>
#include <thread>

#include "context/context.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "status/stream.h"
#include "tests/support/fixture.h"
#include "ostrel/common/testing/backend_server.h"

namespace ostrel::git_core::status {
namespace {

using namespace testing;
namespace v1 = gitclient::v1;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// An indexer whose batches the test publishes: each call gets an empty listing, then every batch
// published after it began, until the caller goes.
class ScriptedIndexer final : public v1::IndexerService::Service {
 public:
  explicit ScriptedIndexer(std::string repo_id) : repo_id_(std::move(repo_id)) {}

  void publish(const std::vector<std::string>& paths) {
    std::lock_guard lock(mu_);
    for (std::size_t i = 0; i < paths.size(); i += 1000) {  // in messages of 1000 as the indexer sends
      v1::IndexerSnapshotResponse r;
      r.mutable_snapshot()->set_repo_id(repo_id_);
      for (std::size_t j = i; j < std::min(paths.size(), i + 1000); ++j) {
        auto* c = r.mutable_snapshot()->add_changes();
        c->set_path(paths[j]);
        c->set_kind(v1::SNAPSHOT_CHANGE_KIND_MODIFIED);
      }
      batches_.push_back(std::move(r));
    }
    cv_.notify_all();
  }

  grpc::Status GetSnapshot(grpc::ServerContext* rpc_ctx, const v1::IndexerSnapshotRequest*,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    std::unique_lock lock(mu_);
    std::size_t next = batches_.size();
    v1::IndexerSnapshotResponse listing;
    listing.mutable_snapshot()->set_repo_id(repo_id_);
    if (!writer->Write(listing)) return grpc::Status::OK;
    while (!rpc_ctx->IsCancelled()) {
      if (!cv_.wait_for(lock, 20ms, [&] { return batches_.size() > next; })) continue;
      if (!writer->Write(batches_[next++])) break;
    }
    return grpc::Status::OK;
  }

 private:
  std::string repo_id_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<v1::IndexerSnapshotResponse> batches_;
};

struct StreamUpdates {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<v1::StatusUpdate> seen;

  // Waits (a minute at most) for an update from `from` on that lists `path`.
  bool wait_listing(std::size_t from, const std::string& path) {
    std::unique_lock lock(mu);
    auto until = SteadyClock::now() + 60s;
    for (std::size_t i = from;; ++i) {
      if (!cv.wait_until(lock, until, [&] { return seen.size() > i; })) return false;
      for (const auto& c : seen[i].changes()) {
        if (c.path().raw() == path) return true;
      }
    }
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return seen.size();
  }
};

int64_t index_mtime_ns(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec : 0;
}

struct StreamFollowingTheIndexer : ::testing::Test {
  TempDir run_dir, dir;
  ServiceContext ctx;
  ScriptedIndexer indexer{"id"};
  std::unique_ptr<grpc::Server> server;
  std::vector<std::string> files;
  StreamUpdates updates;
  std::jthread stream;

  void SetUp() override {
    ::setenv("OSTREL_SERVICE_TOKEN", "stream-test-token", 1);
    init_context(ctx, run_dir.path);
    init_repo(dir.path);
    for (int i = 0; i < 1200; ++i) {
      files.push_back("d" + std::to_string(i % 12) + "/f" + std::to_string(i) + ".txt");
      write(dir.path / files.back(), std::to_string(i) + "\n");
    }
    git(dir.path, {"add", "."});
    git(dir.path, {"commit", "-qm", "files"});
    int port = 0;
    server = ostrel::testing::serve_backend("127.0.0.1:0", {&indexer}, &port);
    ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }
  void TearDown() override {
    stream.request_stop();
    if (stream.joinable()) stream.join();
    if (server) server->Shutdown(std::chrono::system_clock::now() + 2s);
    ::unsetenv("OSTREL_INDEXER_ADDR");
  }
  void start_stream() {
    StreamTiming timing;
    // Past the first tick only the indexer's batches can wake the stream.
    timing.period = timing.dirty_recheck = timing.clean_recheck = timing.followed_recheck = std::chrono::hours(1);
    stream = std::jthread([this, timing](std::stop_token stop) {
      StreamIo io{[stop] { return stop.stop_requested(); },
                  [this](const v1::StatusUpdate& u) {
                    std::lock_guard lock(updates.mu);
                    updates.seen.push_back(u);
                    updates.cv.notify_all();
                    return true;
                  }};
      EXPECT_TRUE(run_status_stream(ctx, "id", dir.path.string(), io, timing).ok());
    });
  }
  // The paths whose index stat data no longer matches the file (without refreshing anything).
  std::string stale_entries() {
    auto r = run({"env", "GIT_OPTIONAL_LOCKS=0", "git", "diff-files", "--name-only"}, dir.path);
    return r.out;
  }
  // Moves every file's time stamp to a time of its own, in the past: a stamp at or after the
  // index's own would make git call the entry racily clean and compare contents instead, so the
  // entries would not read as stale on a fast machine.
  void touch_all() {
    ++touches;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 1000 * touches;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    for (const auto& f : files) ::utimensat(AT_FDCWD, (dir.path / f).c_str(), times, 0);
  }
  int touches = 0;
};

TEST_F(StreamFollowingTheIndexer, BatchesWakeTheStreamAndManyPathsRefreshTheIndexOnce) {
  start_stream();
  {
    std::unique_lock lock(updates.mu);
    ASSERT_TRUE(updates.cv.wait_for(lock, 60s, [&] { return !updates.seen.empty(); }));
  }
  // A batch published before the feed went live is not lost either: going live is itself a
  // reason to look.
  write(dir.path / "new.txt", "n\n");
  std::size_t from = updates.count();
  indexer.publish({"new.txt"});
  ASSERT_TRUE(updates.wait_listing(from, "new.txt"));

  // Every time stamp moved: one batch of all paths. The index is refreshed before the listing.
  int64_t index_before = index_mtime_ns(dir.path / ".git/index");
  touch_all();
  ASSERT_NE(stale_entries(), "");
  write(dir.path / "second.txt", "s\n");
  from = updates.count();
  auto paths = files;
  paths.push_back("second.txt");
  indexer.publish(paths);
  ASSERT_TRUE(updates.wait_listing(from, "second.txt"));
  EXPECT_NE(index_mtime_ns(dir.path / ".git/index"), index_before);
  EXPECT_EQ(stale_entries(), "");

  // Another program's git holds the index lock: nothing is written and the lock stays its own.
  write(dir.path / ".git/index.lock", "held");
  index_before = index_mtime_ns(dir.path / ".git/index");
  touch_all();
  write(dir.path / "third.txt", "t\n");
  from = updates.count();
  paths.push_back("third.txt");
  indexer.publish(paths);
  ASSERT_TRUE(updates.wait_listing(from, "third.txt"));
  EXPECT_EQ(index_mtime_ns(dir.path / ".git/index"), index_before);
  std::ifstream lock(dir.path / ".git/index.lock");
  std::string held((std::istreambuf_iterator<char>(lock)), std::istreambuf_iterator<char>());
  EXPECT_EQ(held, "held");
  EXPECT_NE(stale_entries(), "");
  fs::remove(dir.path / ".git/index.lock");
}

// One record of a status: path, side, kind, tracked, conflicted.
using StreamRecord = std::tuple<std::string, bool, int, bool, bool>;

std::vector<std::string> split_at_nul(const std::string& s) {
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < s.size();) {
    std::size_t end = s.find('\0', pos);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// The records `git status --porcelain=v2` implies.
std::multiset<StreamRecord> records_of_git(const fs::path& repo) {
  auto kind = [](char c) { return c == 'A' ? 1 : c == 'D' ? 3 : 2; };
  std::multiset<StreamRecord> out;
  // Without optional locks: a refreshed index would itself be a change the stream looks at in full.
  auto listed = run(
      {"env", "GIT_OPTIONAL_LOCKS=0", "git", "status", "--porcelain=v2", "-z", "--no-renames", "--untracked-files=all"},
      repo);
  EXPECT_EQ(listed.status, 0) << listed.err;
  for (const auto& rec : split_at_nul(listed.out)) {
    if (rec.empty()) continue;
    auto after_fields = [&](int n) {
      std::size_t p = 0;
      for (int i = 0; i < n; ++i) p = rec.find(' ', p) + 1;
      return rec.substr(p);
    };
    if (rec[0] == '?') {
      out.insert({rec.substr(2), false, 1, false, false});
    } else if (rec[0] == 'u') {
      out.insert({after_fields(10), false, 2, true, true});
    } else if (rec[0] == '1') {
      std::string path = after_fields(8);
      if (rec[2] != '.') out.insert({path, true, kind(rec[2]), true, false});
      if (rec[3] != '.') out.insert({path, false, kind(rec[3]), true, false});
    } else {
      ADD_FAILURE() << "unexpected status record " << rec;
    }
  }
  return out;
}

std::multiset<StreamRecord> records_of_update(const v1::StatusUpdate& u) {
  std::multiset<StreamRecord> out;
  for (const auto& c : u.changes())
    out.insert({c.path().raw(), c.staged(), static_cast<int>(c.change()), c.tracked(), c.conflicted()});
  return out;
}

std::string describe_records(const std::multiset<StreamRecord>& records) {
  std::string s;
  for (const auto& [path, staged, kind, tracked, conflicted] : records) {
    s += path + (staged ? " staged " : " unstaged ") + std::to_string(kind) + (tracked ? "" : " untracked") +
         (conflicted ? " conflicted" : "") + "\n";
  }
  return s;
}

TEST_F(StreamFollowingTheIndexer, AfterEachOutsideChangeTheStatusIsGits) {
  write(dir.path / ".gitignore", "*.log\n");
  git(dir.path, {"add", ".gitignore"});
  git(dir.path, {"commit", "-qm", "ignore logs"});
  start_stream();
  {
    std::unique_lock lock(updates.mu);
    ASSERT_TRUE(updates.cv.wait_for(lock, 60s, [&] { return !updates.seen.empty(); }));
  }
  auto append = [&](const std::string& rel, const std::string& text) {
    std::ofstream(dir.path / rel, std::ios::app) << text;
  };
  struct Step {
    std::string name;
    std::function<void()> change;
    std::vector<std::string> paths;  // as the indexer names them
  };
  const std::vector<Step> steps = {
      {"new file", [&] { write(dir.path / "new.txt", "n\n"); }, {"new.txt"}},
      {"edit", [&] { append("d0/f0.txt", "more\n"); }, {"d0/f0.txt"}},
      {"delete", [&] { fs::remove(dir.path / "d1/f1.txt"); }, {"d1/f1.txt"}},
      {"chmod",
       [&] { fs::permissions(dir.path / "d2/f2.txt", fs::perms::owner_exec, fs::perm_options::add); },
       {"d2/f2.txt"}},
      {"new file in a new folder",
       [&] { write(dir.path / "fresh/deep/a.txt", "a\n"); },
       {"fresh", "fresh/deep", "fresh/deep/a.txt"}},
      {"ignored file", [&] { write(dir.path / "build.log", "log\n"); }, {"build.log"}},
      {"file later ignored", [&] { write(dir.path / "notes.tmp", "t\n"); }, {"notes.tmp"}},
      // The indexer passes on no root path that begins with ".git": the rule shows only with the
      // next path it names.
      {"ignore rule added, then another file edited",
       [&] {
         append(".gitignore", "*.tmp\n");
         append("d6/f6.txt", "more\n");
       },
       {"d6/f6.txt"}},
      {"staged",
       [&] {
         append("d3/f3.txt", "staged\n");
         git(dir.path, {"add", "d3/f3.txt"});
       },
       {"d3/f3.txt", ".git/index"}},
      {"staged, then edited", [&] { append("d3/f3.txt", "unstaged\n"); }, {"d3/f3.txt"}},
      {"edited again", [&] { append("d3/f3.txt", "again\n"); }, {"d3/f3.txt"}},
      {"rename by delete and add",
       [&] { fs::rename(dir.path / "d4/f4.txt", dir.path / "d4/g4.txt"); },
       {"d4/f4.txt", "d4/g4.txt"}},
      {"folder removed", [&] { fs::remove_all(dir.path / "d5"); }, {"d5"}},
      {"edit back to the committed text", [&] { write(dir.path / "d0/f0.txt", "0\n"); }, {"d0/f0.txt"}},
      {"repository of its own",
       [&] {
         git(dir.path, {"init", "-q", "inner"});
         write(dir.path / "inner/a.txt", "a\n");
       },
       {"inner", "inner/a.txt"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    auto want = records_of_git(dir.path);
    indexer.publish(step.paths);
    // A change git does not see (an ignored file) brings no update: the last one must still hold.
    std::unique_lock lock(updates.mu);
    std::multiset<StreamRecord> last;
    bool same = updates.cv.wait_for(lock, 60s, [&] {
      last = records_of_update(updates.seen.back());
      return last == want;
    });
    EXPECT_TRUE(same) << "git:\n" << describe_records(want) << "stream:\n" << describe_records(last);
  }
}

}  // namespace
}  // namespace ostrel::git_core::status
