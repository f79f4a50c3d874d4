// The watch layer on real folders: each operation's kinds and paths, the path sets against
// inotifywait on the same operations, and no lost change through an overflow or the polling
// fallback.
#include "watch/inotify.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "ostrel/common/process.h"
#include "ostrel/common/spawn.h"
#include "support/fixture.h"

namespace ostrel::indexer::watch {
namespace {

using namespace ostrel::indexer::testing;
using namespace std::chrono_literals;

// Collects what the layer delivers.
struct Sink {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Event> events;
  std::function<void()> gate;  // runs before each event is taken (to stall delivery)

  InotifyLayer::Callback callback() {
    return [this](Result<Event> r) {
      if (gate) gate();
      ASSERT_TRUE(r.ok()) << r.error().message;
      std::lock_guard lock(mu);
      events.push_back(std::move(*r));
      cv.notify_all();
    };
  }
  // Waits until `pred` holds over the events so far.
  bool wait(const std::function<bool(const std::vector<Event>&)>& pred, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, limit, [&] { return pred(events); });
  }
  std::vector<Event> take() {
    std::lock_guard lock(mu);
    return std::exchange(events, {});
  }
  std::set<std::string> paths(const fs::path& root) {
    std::set<std::string> out;
    std::lock_guard lock(mu);
    for (const auto& e : events)
      for (const auto& p : e.paths) out.insert(p.lexically_relative(root).string());
    return out;
  }
};

bool has(const std::vector<Event>& events, const fs::path& p, Category c, SubKind s) {
  for (const auto& e : events)
    if (e.category == c && e.sub == s && !e.paths.empty() && e.paths[0] == p) return true;
  return false;
}

TEST(InotifyLayer, ReportsEachOperationWithItsKind) {
  TempDir tmp;
  fs::path root = tmp.path;
  write_file(root / "old.txt", "o");
  write_file(root / "gone.txt", "g");
  Sink sink;
  InotifyLayer layer(sink.callback());
  ASSERT_TRUE(layer.watch(root).ok());

  struct Case {
    const char* name;
    std::function<void()> act;
    fs::path path;
    Category category;
    SubKind sub;
  } cases[] = {
      {"create", [&] { write_file(root / "new.txt", "n"); }, root / "new.txt", Category::kCreate, SubKind::kFile},
      {"modify", [&] { std::ofstream(root / "old.txt", std::ios::app) << "more"; }, root / "old.txt", Category::kModify,
       SubKind::kData},
      {"chmod", [&] { ::chmod((root / "old.txt").c_str(), 0600); }, root / "old.txt", Category::kModify,
       SubKind::kMetadata},
      {"rename", [&] { fs::rename(root / "old.txt", root / "renamed.txt"); }, root / "renamed.txt", Category::kModify,
       SubKind::kName},
      {"delete", [&] { fs::remove(root / "gone.txt"); }, root / "gone.txt", Category::kRemove, SubKind::kFile},
      {"mkdir -p then write at once",
       [&] {
         fs::create_directories(root / "a/b/c");
         write_file(root / "a/b/c/f.txt", "f");
       },
       root / "a/b/c/f.txt", Category::kCreate, SubKind::kFile},
      {"write in the new folder later", [&] { std::ofstream(root / "a/b/c/f.txt", std::ios::app) << "x"; },
       root / "a/b/c/f.txt", Category::kModify, SubKind::kData},
  };
  for (const auto& c : cases) {
    sink.take();
    c.act();
    EXPECT_TRUE(sink.wait([&](const auto& ev) { return has(ev, c.path, c.category, c.sub); }, 5s)) << c.name;
  }
}

TEST(InotifyLayer, SeesTheSamePathsAsInotifywait) {
  auto probe = run_process({{"sh", "-c", "command -v inotifywait"}, {}, std::nullopt, std::nullopt});
  if (probe.exit_code != 0) GTEST_SKIP() << "inotifywait (inotify-tools) is not installed";
  TempDir tmp;
  fs::path root = tmp.path / "repo";
  fs::create_directories(root);
  git(root, {"init", "-q"});
  write_file(root / "a.txt", "a");
  Sink sink;
  InotifyLayer layer(sink.callback());
  ASSERT_TRUE(layer.watch(root).ok());

  // inotifywait on the same tree, with the same event set; ready once it reports a probe file.
  fs::path out = tmp.path / "wait.out";
  ostrel::SpawnRequest watcher;
  watcher.argv = {"inotifywait", "-mrq",       "-e",         "create,delete,modify,attrib,move", "--format", "%w%f",
                  "-o",          out.string(), root.string()};
  watcher.env = ostrel::environment_entries(ostrel::environment_map());
  watcher.stderr_fd = STDERR_FILENO;
  ostrel::SpawnResult started = ostrel::spawn_process(watcher);
  ASSERT_TRUE(started.ok());
  pid_t pid = started.pid;
  struct Stop {
    pid_t pid;
    ~Stop() {
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } stop{pid};
  auto seen_by_inotifywait = [&](const std::string& name) {
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);)
      if (l == (root / name).string()) return true;
    return false;
  };
  for (int i = 0; i < 200 && !seen_by_inotifywait("ready"); ++i) {
    write_file(root / "ready", std::to_string(i));
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(seen_by_inotifywait("ready"));
  write_file(root / "b.txt", "b");
  ::chmod((root / "a.txt").c_str(), 0600);
  fs::create_directories(root / "d");
  std::this_thread::sleep_for(200ms);  // inotifywait adds folders later than we do
  write_file(root / "d/c.txt", "c");
  git(root, {"add", "-A"});
  git(root, {"commit", "-qm", "one"});
  fs::rename(root / "b.txt", root / "d/b.txt");
  write_file(root / "done", "d");
  for (int i = 0; i < 200 && !seen_by_inotifywait("done"); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(sink.wait([&](const auto& ev) { return has(ev, root / "done", Category::kCreate, SubKind::kFile); }));
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  stop.pid = -1;

  std::set<std::string> expected;
  std::ifstream in(out);
  for (std::string l; std::getline(in, l);) {
    if (l.empty()) continue;
    if (l.back() == '/') l.pop_back();
    expected.insert(fs::path(l).lexically_relative(root).string());
  }
  ASSERT_FALSE(expected.empty());
  // Ours may add entries that inotifywait misses while it sets the watch of a new folder (we scan
  // new folders at once); every such extra lies below a folder that both saw appear.
  // Either side can also miss a file that lived and vanished in a new folder before its watch
  // existed (git's temporary objects); no state is lost there.
  auto ours = sink.paths(root);
  auto below_new_folder = [&](const std::string& p) {
    for (fs::path parent = fs::path(p).parent_path(); !parent.empty(); parent = parent.parent_path())
      if (expected.count(parent.string()) && ours.count(parent.string())) return true;
    return false;
  };
  for (const auto& p : expected)
    EXPECT_TRUE(ours.count(p) || (!fs::exists(root / p) && below_new_folder(p))) << "missed " << p;
  for (const auto& p : ours) EXPECT_TRUE(expected.count(p) || below_new_folder(p)) << "extra " << p;
}

TEST(InotifyLayer, OverflowRescanLosesNothing) {
  TempDir tmp;
  Sink sink;
  std::mutex stall;
  std::unique_lock hold(stall);
  sink.gate = [&] { std::lock_guard wait_for_release(stall); };
  InotifyLayer layer(sink.callback());
  ASSERT_TRUE(layer.watch(tmp.path).ok());
  write_file(tmp.path / "first.txt", "1");  // delivery stalls on this event
  std::this_thread::sleep_for(200ms);
  // More events than the kernel queue holds (16384 by default) while nothing is read.
  constexpr int kFiles = 9000;
  for (int i = 0; i < kFiles; ++i) write_file(tmp.path / ("f" + std::to_string(i)), "x");
  hold.unlock();
  // The check runs on every delivery: it looks at each event once, so a loaded machine that
  // delivers thousands of small batches does not make the wait itself the slow part.
  std::set<fs::path> missing;
  for (int i = 0; i < kFiles; ++i) missing.insert(tmp.path / ("f" + std::to_string(i)));
  std::size_t looked = 0;
  EXPECT_TRUE(sink.wait(
      [&](const auto& ev) {
        for (; looked < ev.size(); ++looked)
          for (const auto& p : ev[looked].paths) missing.erase(p);
        return missing.empty();
      },
      60s))
      << missing.size() << " files never reported";
}

TEST(InotifyLayer, WatchLimitFallsBackToPollingWithoutLosingChanges) {
  TempDir tmp;
  fs::create_directories(tmp.path / "a/b");
  Sink sink;
  InotifyLayer layer(sink.callback(), LayerOptions{.max_watches = 1, .poll_interval = 200ms});
  ASSERT_TRUE(layer.watch(tmp.path).ok());
  EXPECT_TRUE(layer.polling(tmp.path));
  write_file(tmp.path / "a/b/deep.txt", "d");
  EXPECT_TRUE(
      sink.wait([&](const auto& ev) { return has(ev, tmp.path / "a/b/deep.txt", Category::kCreate, SubKind::kFile); }));
  std::this_thread::sleep_for(50ms);
  std::ofstream(tmp.path / "a/b/deep.txt", std::ios::app) << "more";
  EXPECT_TRUE(
      sink.wait([&](const auto& ev) { return has(ev, tmp.path / "a/b/deep.txt", Category::kModify, SubKind::kData); }));
  fs::remove(tmp.path / "a/b/deep.txt");
  EXPECT_TRUE(
      sink.wait([&](const auto& ev) { return has(ev, tmp.path / "a/b/deep.txt", Category::kRemove, SubKind::kFile); }));
}

TEST(InotifyLayer, WithoutAnInstanceEveryRootPolls) {
  TempDir tmp;
  Sink sink;
  InotifyLayer layer(sink.callback(),
                     LayerOptions{.max_watches = std::nullopt, .no_instance = true, .poll_interval = 200ms});
  ASSERT_TRUE(layer.watch(tmp.path).ok());
  EXPECT_TRUE(layer.polling(tmp.path));
  write_file(tmp.path / "x.txt", "x");
  EXPECT_TRUE(
      sink.wait([&](const auto& ev) { return has(ev, tmp.path / "x.txt", Category::kCreate, SubKind::kFile); }));
}

TEST(InotifyLayer, UnwatchStopsEventsAndRefusesUnknownPaths) {
  TempDir tmp;
  Sink sink;
  InotifyLayer layer(sink.callback());
  ASSERT_TRUE(layer.watch(tmp.path).ok());
  EXPECT_FALSE(layer.unwatch(tmp.path / "other").ok());
  ASSERT_TRUE(layer.unwatch(tmp.path).ok());
  write_file(tmp.path / "after.txt", "a");
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(sink.take().empty());
}

}  // namespace
}  // namespace ostrel::indexer::watch
