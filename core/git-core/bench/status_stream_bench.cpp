// The status stream on a large tree with a running indexer, by hand (figures from /proc/<pid>/stat):
//   1. CPU of an idle subscription over a window (this process with the git it ran, and the indexer),
//      and the same without an indexer (the stream then re-checks on its timer);
//   2. freshness: from writing a new file, and from editing a tracked one, to the update that
//      lists it;
//   3. a mass time-stamp change (every file touched): CPU window by window from the touch on, and
//      how often the index was written.
//   git_core_status_stream_bench <repository> <ostrel-indexer binary> [files=100000] [seconds=30] [busy=0]
// A missing repository is generated (one commit of `files` files in 1000 folders). `busy` processes
// (`yes` on the cores 2-14) load the machine for the whole run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "context/context.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/ports.h"
#include "status/stream.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;
using namespace ostrel::git_core;
namespace fx = ostrel::git_core::testing;
using Clock = std::chrono::steady_clock;

namespace {

std::string file_name(int i) { return "d" + std::to_string(i % 1000) + "/f" + std::to_string(i) + ".txt"; }

void generate(const fs::path& repo, int files) {
  fx::init_repo(repo);
  std::string s;
  for (int i = 0; i < files; ++i) {
    std::string data = "file " + std::to_string(i) + "\n";
    s += "blob\nmark :" + std::to_string(i + 1) + "\ndata " + std::to_string(data.size()) + "\n" + data + "\n";
  }
  s += "commit refs/heads/main\ncommitter Bench <b@example.com> 1700000000 +0000\ndata 4\ngen\n";
  for (int i = 0; i < files; ++i) s += "M 100644 :" + std::to_string(i + 1) + " " + file_name(i) + "\n";
  fx::git(repo, {"fast-import", "--quiet"}, s + "\n");
  fx::git(repo, {"checkout", "-q", "-f", "main"});
}

// Seconds of CPU a process used (with the children it waited for).
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<long long> v;
  std::string f;
  while (fields >> f) v.push_back(std::atoll(f.c_str()));
  // After the name: state is field 3; utime, stime, cutime, cstime are fields 14 to 17.
  if (v.size() < 15) return 0;
  return static_cast<double>(v[11] + v[12] + v[13] + v[14]) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int64_t mtime_ns(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

class Indexer {
 public:
  Indexer(const std::string& bin, const fs::path& run_dir, int port) {
    auto env = ostrel::environment_map();
    env["OSTREL_RUN_DIR"] = run_dir.string();
    env["OSTREL_INDEXER_ADDR"] = "127.0.0.1:" + std::to_string(port);
    env.erase("OSTREL_INDEXER_PATH");
    env.erase("OSTREL_INDEXER_REPO_ID");
    auto entries = ostrel::environment_entries(env);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string log = (run_dir / "indexer.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string b = bin;
    char* argv[] = {b.data(), nullptr};
    if (::posix_spawn(&pid, b.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Indexer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
};

// Processes that keep cores busy until the end of the run.
struct Busy {
  explicit Busy(int n) {
    for (int i = 0; i < n; ++i) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      std::string taskset = "taskset", cores = "-c", set = "2-14", yes = "yes";
      char* argv[] = {taskset.data(), cores.data(), set.data(), yes.data(), nullptr};
      pid_t pid = -1;
      if (::posix_spawnp(&pid, "taskset", &actions, nullptr, argv, environ) == 0) pids.push_back(pid);
      posix_spawn_file_actions_destroy(&actions);
    }
  }
  ~Busy() {
    for (pid_t pid : pids) ::kill(pid, SIGTERM);
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
  }
  std::vector<pid_t> pids;
};

// One stream in a thread of its own; every update with the time it came.
struct Subscription {
  struct Seen {
    Clock::time_point at;
    gitclient::v1::StatusUpdate update;
  };
  Subscription(ServiceContext& ctx, const fs::path& repo) {
    thread = std::jthread([&ctx, repo, this](std::stop_token stop) {
      status::StreamIo io{[stop] { return stop.stop_requested(); },
                          [this](const gitclient::v1::StatusUpdate& u) {
                            std::lock_guard lock(mu);
                            seen.push_back({Clock::now(), u});
                            cv.notify_all();
                            return true;
                          }};
      auto st = status::run_status_stream(ctx, "bench", repo.string(), io);
      if (!st.ok()) std::fprintf(stderr, "stream failed: %s\n", st.error().message.c_str());
    });
  }
  // The time of the first update from `from` on that satisfies `want`; none after `limit`.
  template <class F>
  std::optional<Clock::time_point> wait_for(std::size_t from, F want,
                                            std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mu);
    auto until = Clock::now() + limit;
    for (std::size_t i = from;; ++i) {
      if (!cv.wait_until(lock, until, [&] { return seen.size() > i; })) return std::nullopt;
      if (want(seen[i].update)) return seen[i].at;
    }
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return seen.size();
  }
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Seen> seen;
  std::jthread thread;
};

bool lists(const gitclient::v1::StatusUpdate& u, const std::string& path) {
  return std::any_of(u.changes().begin(), u.changes().end(), [&](const auto& c) { return c.path().raw() == path; });
}

// CPU of this process (and its git) and of the indexer over `seconds`.
std::pair<double, double> idle_window(pid_t indexer, int seconds) {
  double self0 = cpu_seconds(::getpid()), idx0 = indexer > 0 ? cpu_seconds(indexer) : 0;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {cpu_seconds(::getpid()) - self0, indexer > 0 ? cpu_seconds(indexer) - idx0 : 0};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <repository> <ostrel-indexer binary> [files=100000] [seconds=30]\n", argv[0]);
    return 2;
  }
  fs::path repo = argv[1];
  std::string indexer_bin = argv[2];
  int files = argc > 3 ? std::atoi(argv[3]) : 100000;
  int seconds = argc > 4 ? std::atoi(argv[4]) : 30;
  Busy busy(argc > 5 ? std::atoi(argv[5]) : 0);
  if (!busy.pids.empty()) std::printf("%zu busy processes on the cores 2-14\n", busy.pids.size());
  if (!fs::exists(repo / ".git")) {
    std::printf("generating %d files in %s\n", files, repo.c_str());
    generate(repo, files);
  }
  repo = fs::canonical(repo);
  fx::TempDir run;
  ::setenv("OSTREL_SERVICE_TOKEN", "bench-token", 1);
  ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);

  {  // Without an indexer: the stream's timer.
    ::setenv("OSTREL_INDEXER_ADDR", "http://127.0.0.1:1", 1);
    ServiceContext ctx;
    init_context(ctx, run.path);
    Subscription sub(ctx, repo);
    sub.wait_for(0, [](const auto&) { return true; });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    auto [self, _] = idle_window(-1, seconds);
    std::printf("no indexer, idle: %.2f CPU-s per %d s\n", self, seconds);
  }

  int port = 0;
  {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    port = ostrel::testing::listen_on_loopback(fd);
    ::close(fd);
  }
  Indexer indexer(indexer_bin, run.path, port);
  ::setenv("OSTREL_INDEXER_ADDR", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  ServiceContext ctx;
  init_context(ctx, run.path);
  Subscription sub(ctx, repo);
  sub.wait_for(0, [](const auto&) { return true; });
  // The indexer's first listing of a large tree takes a while on a busy machine; until the feed is
  // live the stream re-checks on its timer.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));

  auto [self, idx] = idle_window(indexer.pid, seconds);
  std::printf("indexer, idle: %.2f CPU-s per %d s (this process and its git), indexer %.2f\n", self, seconds, idx);

  std::vector<double> fresh;
  for (int i = 0; i < 5; ++i) {
    std::string name = "fresh-" + std::to_string(i) + ".txt";
    std::size_t from = sub.count();
    auto written = Clock::now();
    fx::write(repo / name, "new\n");
    auto seen = sub.wait_for(from, [&](const auto& u) { return lists(u, name); });
    if (!seen) {
      std::printf("new file %s: never listed\n", name.c_str());
    } else {
      fresh.push_back(std::chrono::duration<double>(*seen - written).count());
    }
    from = sub.count();
    fs::remove(repo / name);
    sub.wait_for(from, [&](const auto& u) { return !lists(u, name); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::sort(fresh.begin(), fresh.end());
  if (!fresh.empty()) {
    std::printf("new file until the stream lists it: median %.3f s, max %.3f s (%zu runs)\n", fresh[fresh.size() / 2],
                fresh.back(), fresh.size());
  }
  std::vector<double> edited;
  for (int i = 0; i < 5; ++i) {
    std::string name = file_name(i * 7919 % files);
    std::ifstream in(repo / name);
    std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t from = sub.count();
    auto written = Clock::now();
    fx::write(repo / name, before + "edit\n");
    auto seen = sub.wait_for(from, [&](const auto& u) { return lists(u, name); });
    if (!seen) {
      std::printf("edited file %s: never listed\n", name.c_str());
    } else {
      edited.push_back(std::chrono::duration<double>(*seen - written).count());
    }
    from = sub.count();
    fx::write(repo / name, before);
    sub.wait_for(from, [&](const auto& u) { return !lists(u, name); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  std::sort(edited.begin(), edited.end());
  if (!edited.empty()) {
    std::printf("edited file until the stream lists it: median %.3f s, max %.3f s (%zu runs)\n",
                edited[edited.size() / 2], edited.back(), edited.size());
  }

  // Every file's time stamp moves; count how often the index is written while it settles.
  std::atomic<int> index_writes{0};
  std::atomic<bool> watching{true};
  std::jthread index_watch([&] {
    int64_t last = mtime_ns(repo / ".git/index");
    while (watching) {
      int64_t now = mtime_ns(repo / ".git/index");
      if (now != last) ++index_writes;
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  double self0 = cpu_seconds(::getpid()), idx0 = cpu_seconds(indexer.pid);
  auto touched = Clock::now();
  for (const auto& e : fs::recursive_directory_iterator(repo)) {
    if (e.path().filename() == ".git") continue;
    if (e.is_regular_file() && e.path().string().find("/.git/") == std::string::npos) {
      ::utimensat(AT_FDCWD, e.path().c_str(), nullptr, 0);
    }
  }
  std::printf("touched every file in %.2f s\n", std::chrono::duration<double>(Clock::now() - touched).count());
  // Window by window from the touch on, until the cost is back to that of an unchanged tree.
  for (int w = 1; w <= 4; ++w) {
    std::this_thread::sleep_until(touched + std::chrono::seconds(seconds * w));
    double self = cpu_seconds(::getpid()), idx = cpu_seconds(indexer.pid);
    std::printf(
        "mass time-stamp change, window %d (%d s): %.2f CPU-s (this process and its git), indexer %.2f; "
        "index written %d times so far\n",
        w, seconds, self - self0, idx - idx0, index_writes.load());
    self0 = self;
    idx0 = idx;
  }
  // Where this process's own time went (threads of more than 50 ms).
  for (const auto& t : fs::directory_iterator("/proc/self/task")) {
    std::ifstream in(t.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string name = text.substr(text.find('(') + 1, text.rfind(')') - text.find('(') - 1);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<long long> v;
    std::string f;
    while (fields >> f) v.push_back(std::atoll(f.c_str()));
    double used = v.size() > 12 ? static_cast<double>(v[11] + v[12]) / static_cast<double>(::sysconf(_SC_CLK_TCK)) : 0;
    if (used > 0.05) std::printf("  thread %s: %.2f CPU-s in all\n", name.c_str(), used);
  }
  watching = false;
  sub.thread.request_stop();
  return 0;
}
