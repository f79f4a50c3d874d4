// Resident memory of the running diff engine around a burst of work: a few hundred text and
// semantic diffs from eight client threads at once, over files of every size up to 4 MB
// (text) and up to the semantic diff's limit (source), then the engine left idle.
//   diff_engine_memory_bench [diffs=400] [engine program, default the one of this build]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/common/process.h"
#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/testing/ports.h"
#include "ostrel/proto/gitclient.h"

namespace {

namespace fs = std::filesystem;
namespace v1 = ::gitclient::v1;

// Runs git inside `repo` and waits for it. The identity comes from -c options, so commits do not
// depend on the user's git configuration. A non-zero exit throws, and main does not catch it, so a
// failed setup ends the bench before an engine is spawned.
void git(const fs::path& repo, std::vector<std::string> args) {
  args.insert(args.begin(), {"git", "-C", repo.string(), "-c", "user.name=b", "-c", "user.email=b@b"});
  auto r = ostrel::run_process({args, {}, std::nullopt, std::nullopt});
  if (r.exit_code != 0) throw std::runtime_error("git failed: " + r.err);
}

// Text files of 64 KB to 4 MB and C++ sources of 100 to 20,000 lines; the second version edits
// every seventh line.
void write_files(const fs::path& repo, bool edited) {
  for (int i = 0; i < 8; ++i) {
    std::ofstream out(repo / ("text" + std::to_string(i) + ".txt"));
    // Doubles with i: 2000 lines for i = 0, 128,000 for i = 6, and i = 7 wraps round to 2000.
    int lines = 2000 << (i % 7);
    for (int k = 0; k < lines; ++k)
      out << "line " << k << " of text file " << i << (edited && k % 7 == 0 ? " changed" : "") << "\n";
  }
  for (int i = 0; i < 8; ++i) {
    std::ofstream out(repo / ("source" + std::to_string(i) + ".cpp"));
    // Each function takes six lines, the blank one included: i = 0 gives 20 functions or 120
    // lines, i = 4 gives 320 or 1920, and i = 5 starts again at 20.
    int functions = 20 << (i % 5);
    for (int k = 0; k < functions; ++k) {
      out << "int function_" << k << "(int a, int b) {\n  int total = a + b;\n";
      out << "  if (total > " << k << ") total -= " << (edited && k % 7 == 0 ? k + 1 : k) << ";\n";
      out << "  return total * 2;\n}\n\n";
    }
  }
}

// The number follows some padding, which atol skips, and atol stops at the unit. The result is -1
// when the status file cannot be opened or has no such line, as for a process that has exited.
long rss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  int diffs = argc > 1 ? std::atoi(argv[1]) : 400;
  char tmpl[] = "/tmp/dem-XXXXXX";
  fs::path root = ::mkdtemp(tmpl);
  fs::path repo = root / "repo";
  git(root, {"init", "-q", repo.string()});
  write_files(repo, false);
  git(repo, {"add", "."});
  git(repo, {"commit", "-q", "-m", "one"});
  // Writes over the same tracked files, so `commit -am` picks them up, and HEAD~1 and HEAD then
  // hold the two versions that the requests compare.
  write_files(repo, true);
  git(repo, {"commit", "-q", "-am", "two"});
  fs::create_directories(root / "run" / "repos");
  // The file name before ".path" is the id that the requests send. The temporary stream closes at
  // the end of the statement, so the entry is complete before the engine starts.
  std::ofstream(root / "run" / "repos" / "bench.path") << repo.string();

  const std::string token(64, 'b');
  ::setenv("OSTREL_SERVICE_TOKEN", token.c_str(), 1);
  int port = ostrel::testing::free_loopback_port();
  auto env = ostrel::environment_map();
  env["OSTREL_DIFF_ENGINE_ADDR"] = "127.0.0.1:" + std::to_string(port);
  env["OSTREL_RUN_DIR"] = (root / "run").string();
  auto entries = ostrel::environment_entries(env);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = argc > 2 ? argv[2] : OSTREL_DIFF_ENGINE_BINARY;
  char* child_argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, child_argv[0], nullptr, nullptr, child_argv, envp.data()) != 0) return 1;

  auto channel = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port));
  channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(30));
  auto stub = v1::DiffService::NewStub(channel);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  long at_start = rss_kib(pid);

  auto work = [&](int worker) {
    // Worker w takes n = w, w + 8, w + 16 and so on, so no n is handled twice and the parity of w
    // fixes the kind of diff: even workers send text, odd ones semantic. For n = 10, n / 2 % 8 is
    // 5, which picks text5.txt.
    for (int n = worker; n < diffs; n += 8) {
      bool text = n % 2 == 0;
      std::string path =
          text ? "text" + std::to_string(n / 2 % 8) + ".txt" : "source" + std::to_string(n / 2 % 8) + ".cpp";
      grpc::ClientContext ctx;
      if (text) {
        v1::DiffRequest req;
        req.mutable_repo_id()->set_value("bench");
        req.mutable_path()->set_raw(path);
        req.set_old_ref("HEAD~1");
        req.set_new_ref("HEAD");
        v1::DiffResponse reply;
        auto st = stub->GetDiff(&ctx, req, &reply);
        if (!st.ok() && st.error_code() != grpc::StatusCode::RESOURCE_EXHAUSTED)
          std::fprintf(stderr, "GetDiff %s: %s\n", path.c_str(), st.error_message().c_str());
      } else {
        v1::SemanticDiffRequest req;
        req.mutable_repo_id()->set_value("bench");
        req.mutable_path()->set_raw(path);
        req.set_old_ref("HEAD~1");
        req.set_new_ref("HEAD");
        v1::SemanticDiffResponse reply;
        auto st = stub->GetSemanticDiff(&ctx, req, &reply);
        if (!st.ok() && st.error_code() != grpc::StatusCode::RESOURCE_EXHAUSTED)
          std::fprintf(stderr, "GetSemanticDiff %s: %s\n", path.c_str(), st.error_message().c_str());
      }
    }
  };
  auto t0 = std::chrono::steady_clock::now();
  {
    // The jthreads join when this vector goes out of scope, so the time and the reading below are
    // taken after the last reply.
    std::vector<std::jthread> workers;
    for (int w = 0; w < 8; ++w) workers.emplace_back(work, w);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  long after = rss_kib(pid);
  // The trimmer looks once a second and needs one look that finds the count moved and another that
  // finds it unchanged, so it acts about two seconds after the last request.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  long idle = rss_kib(pid);
  std::printf("%d diffs in %.1f s; engine resident: at start %.1f MB, right after %.1f MB, after 3 s idle %.1f MB\n",
              diffs, seconds, at_start / 1024.0, after / 1024.0, idle / 1024.0);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  fs::remove_all(root);
  return 0;
}
