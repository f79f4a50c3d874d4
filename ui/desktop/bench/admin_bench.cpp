// Two figures of the diagnostics and hook audit commands, with a plain timing driver:
//  1. sanitising a JSON Lines file (default 100 MB) against python3 parsing and re-writing each
//     line with sorted keys;
//  2. clearing one repository's lines from a hooks.jsonl (default 1,000,000 lines) against
//     `grep -v` writing the same result.
// Usage: app_admin_bench [megabytes] [lines]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "commands/diagnostics/redaction.h"
#include "commands/hooks/audit_log.h"
#include "commands/settings_files.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::seconds_since;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace ostrel::desktop::commands;

// The exit status is only reported, so a command that fails still yields its elapsed time and the
// run goes on. The figure includes starting the shell.
double time_shell(const std::string& cmd) {
  auto t = Clock::now();
  if (std::system(cmd.c_str()) != 0) std::cerr << "failed: " << cmd << "\n";
  return seconds_since(t);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  // A argument that is not a number reads as 0, which gives an empty input file.
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  std::size_t lines = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
  // The process id in the folder name keeps runs at the same time apart.
  fs::path dir = fs::temp_directory_path() / ("admin-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  // 1. Redaction.
  fs::path mcp = dir / "mcp.jsonl";
  {
    // The braces close the stream, so the whole file is written out before slurp reads it.
    std::ofstream out(mcp, std::ios::binary);
    std::size_t written = 0;
    // Megabytes are decimal and only whole lines are written, so the file ends at or just past the
    // limit: with 1, the last line is the one that reaches 1,000,000 bytes.
    for (std::size_t i = 0; written < megabytes * 1000000; ++i) {
      // The path lies under the home folder passed to the sanitiser, and the token differs from
      // line to line.
      std::string line = "{\"tool\":\"repo.status\",\"id\":" + std::to_string(i) +
                         ",\"args\":{\"repoPath\":\"/home/dev/src/project\",\"limit\":50},\"token\":\"abc" +
                         std::to_string(i) +
                         "\",\"duration_ms\":12.5,\"result\":\"ok\",\"summary\":\"listed 3 files\"}\n";
      out << line;
      written += line.size();
    }
  }
  // Loaded before the clock starts, so our figure covers work in memory only, while python's
  // includes its start, reading and writing.
  std::string content = slurp(mcp);
  auto t = Clock::now();
  std::string sanitized = diagnostics::sanitize_diagnostic_content(content, std::string("/home/dev"));
  double ours = seconds_since(t);
  // The text-wide stages alone, on the result, to see where the time goes.
  t = Clock::now();
  auto b = diagnostics::redact_bearer_tokens(sanitized);
  double bearer = seconds_since(t);
  t = Clock::now();
  auto u = diagnostics::redact_url_user_info(sanitized);
  double url = seconds_since(t);
  t = Clock::now();
  auto h = diagnostics::replace_home(sanitized, "/home/dev");
  double home = seconds_since(t);
  std::printf("  text-wide stages: bearer %.2f s, url %.2f s, home %.2f s\n", bearer, url, home);
  fs::path py = dir / "rewrite.py";
  // The unnamed stream closes at the end of this statement, so the script is complete before
  // python3 runs it.
  std::ofstream(py)
      << "import json,sys\nout=open(sys.argv[2],'w',encoding='utf-8')\n"
         "for l in open(sys.argv[1],encoding='utf-8'):\n"
         "  out.write(json.dumps(json.loads(l),sort_keys=True,separators=(',',':'),ensure_ascii=False)+'\\n')\n";
  double python =
      time_shell("python3 '" + py.string() + "' '" + mcp.string() + "' '" + (dir / "py.out").string() + "'");
  std::printf("redaction of %zu MB JSON Lines: ours %.2f s, python3 %.2f s, ratio %.2f\n", megabytes, ours, python,
              ours / python);

  // 2. Hook audit clear.
  fs::path log = dir / "hooks.jsonl";
  {
    std::ofstream out(log, std::ios::binary);
    // Repositories take turns, so each of the ten owns a tenth of the lines: 100,000 of 1,000,000.
    for (std::size_t i = 0; i < lines; ++i)
      out << "{\"timestamp_unix\":" << 1700000000 + i << ",\"repo_id\":\"repo-" << i % 10
          << "\",\"event\":\"hook.run\",\"details\":{\"kind\":1,\"exit_code\":0}}\n";
  }
  t = Clock::now();
  {
    // The lock lives until the closing brace, ahead of the clock reading, so taking and holding it
    // count in the figure.
    auto lock = FileLock::acquire(log);
    if (auto r = hooks::rewrite_audit_log_without_repo(log, "repo-3"); !r) std::cerr << r.error().message << "\n";
  }
  double clear = seconds_since(t);
  // The lines of repo-3 are gone from the log by now, so grep filters on repo-4 to have a tenth of
  // the original lines left to drop.
  double grep =
      time_shell("grep -v '\"repo_id\":\"repo-4\"' '" + log.string() + "' > '" + (dir / "grep.out").string() + "'");
  std::printf("clear of one repository from %zu lines: ours %.2f s, grep -v %.2f s, ratio %.2f\n", lines, clear, grep,
              clear / grep);
  fs::remove_all(dir);
  return 0;
}
