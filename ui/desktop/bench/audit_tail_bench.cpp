// The agent runtime's audit read on a large log against `tail -n 100` of the same file, with a
// plain timing driver: median of 20 runs each. The log is written once (default 1 GiB):
//   app_audit_bench [bytes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "commands/agents/runtime.h"
#include "ostrel/common/process.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/common/testing/bench_timing.h"

using ostrel::testing::median_ms;

int main(int argc, char** argv) {
  std::uintmax_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : (1ull << 30);
  ostrel::testing::TempDir dir;
  auto file = dir.path / "mcp.jsonl";
  {
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (std::uintmax_t written = 0, i = 0; written < bytes; ++i) {
      line =
          R"({"id":"e)" + std::to_string(i) +
          R"(","timestamp":1700000000000,"tool":"repo.status","repo_scope":"/r","risk":"none","approval":"not_required","result":"ok","event_type":"tool_call","session_id":"s","duration_ms":3,"summary":"Read the status of the repository"})"
          "\n";
      out << line;
      written += line.size();
    }
  }
  std::size_t events = 0;
  double ours = median_ms(20, [&] { events = ostrel::desktop::commands::agents::read_audit_events_file(file).size(); });
  double tail = median_ms(20, [&] {
    ostrel::ProcessRun run;
    run.argv = {"tail", "-n", "100", file.string()};
    (void)ostrel::run_process(run);
  });
  std::printf("log %ju bytes: audit read %.3f ms (%zu events), tail -n 100 %.3f ms, ratio %.2f\n", bytes, ours, events,
              tail, ours / tail);
  return 0;
}
