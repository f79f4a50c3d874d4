// Timing driver: structural diff of a generated 2,000-line C++ or TypeScript file with 50
// scattered edits, next to `git diff --histogram` on the same pair.
//   structural_diff_diff_bench cpp|ts [runs]
// Prints the median wall time of each and the peak resident memory of this process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "diff/semantic_engine.h"

namespace {

// Each unit is 19 lines, the same as in ts_unit, and carries its number in names and values so
// that no two units are equal.
std::vector<std::string> cpp_unit(int n) {
  const std::string s = std::to_string(n);
  return {
      "struct Widget" + s + " {",
      "  int count = " + s + ";",
      "  double ratio = 0.5;",
      "  std::string name = \"w" + s + "\";",
      "};",
      "",
      "// Adds the multiples of k, scaled by the unit number.",
      "static int compute" + s + "(const std::vector<int>& xs, int k) {",
      "  int total = 0;",
      "  for (std::size_t i = 0; i < xs.size(); ++i) {",
      "    if (xs[i] % k == 0) {",
      "      total += xs[i] * " + s + ";",
      "    } else {",
      "      total -= 1;",
      "    }",
      "  }",
      "  return total + " + s + ";",
      "}",
      "",
  };
}

std::vector<std::string> ts_unit(int n) {
  const std::string s = std::to_string(n);
  return {
      "export interface Item" + s + " {",
      "  id: number;",
      "  name: string;",
      "  tags: string[];",
      "}",
      "",
      "// Sums the ids of tagged items, capped at the limit.",
      "export function process" + s + "(items: Item" + s + "[], limit: number): number {",
      "  let total = 0;",
      "  for (const item of items) {",
      "    if (item.tags.includes(\"t" + s + "\")) {",
      "      total += item.id * " + s + ";",
      "    } else {",
      "      total -= 1;",
      "    }",
      "  }",
      "  return total > limit ? limit : total;",
      "}",
      "",
  };
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// 50 edits at distinct random lines: renames, changed numbers, removed and added statements.
std::vector<std::string> edit(std::vector<std::string> lines, bool cpp) {
  // The fixed seed and the plain modulo give the same picks on each run, since the standard fixes
  // the output of mt19937. The loop needs at least 50 lines to find 50 distinct ones.
  std::mt19937 rng(42);
  std::vector<std::size_t> picks;
  while (picks.size() < 50) {
    const std::size_t at = rng() % lines.size();
    if (std::find(picks.begin(), picks.end(), at) == picks.end()) picks.push_back(at);
  }
  std::sort(picks.rbegin(), picks.rend());  // from the end, so indices stay valid
  int kind = 0;
  for (std::size_t at : picks) {
    std::string& line = lines[at];
    // The edit kinds take turns, and a line that does not suit its kind falls through to the next.
    // A blank line picked for a rename has no "total", no digit and no semicolon, so it ends up
    // with a statement added after it.
    switch (kind++ % 4) {
      case 0: {
        const auto p = line.find("total");
        if (p != std::string::npos) {
          line.replace(p, 5, "sum");
          break;
        }
        [[fallthrough]];
      }
      case 1: {
        // Puts a 7 before the first digit, so "return total + 12;" becomes "return total + 712;".
        const auto p = line.find_first_of("0123456789");
        if (p != std::string::npos) {
          line.insert(p, "7");
          break;
        }
        [[fallthrough]];
      }
      case 2:
        // Only a line that ends in a semicolon and opens no brace is removed, which leaves block
        // headers in place.
        if (!line.empty() && line.back() == ';' && line.find('{') == std::string::npos) {
          lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        }
        [[fallthrough]];
      default: {
        // Placed empty, then filled: GCC 12 sees a moved-in short string as read past its buffer.
        auto added = lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, std::string());
        added->assign(cpp ? "  std::printf(\"%d\\n\", 12345);" : "  console.log(\"checkpoint\", 12345);");
        break;
      }
    }
  }
  return lines;
}

// The time covers starting the process and reading both files as well as the diff itself, whereas
// the structural diff is timed in-process on strings already in memory.
double git_diff_ms(const std::string& a, const std::string& b) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child's output is discarded, so the terminal's speed does not enter the timing.
    std::freopen("/dev/null", "w", stdout);
    execlp("git", "git", "diff", "--no-index", "--histogram", "--no-color", "--no-ext-diff", "--", a.c_str(), b.c_str(),
           static_cast<char*>(nullptr));
    // Reached only when git could not be started; _exit leaves without running the exit handlers
    // copied from the parent.
    _exit(127);
  }
  int status = 0;
  // The status is not examined: with --no-index git exits with 1 when the files differ, which is
  // the expected outcome here.
  waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy. An even count gives the upper of the two middle values, so four runs yield
// the third smallest; the list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string lang = argc > 1 ? argv[1] : "cpp";
  // At least one run, also for 0 or text that is not a number, so that median has a value to
  // return.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const bool cpp = lang == "cpp";
  std::vector<std::string> lines;
  // 106 units of 19 lines make 2014 lines; the cut to 2000 falls after the fifth line of the last
  // unit, where its first type closes.
  for (int n = 0; lines.size() < 2000; ++n)
    for (auto& l : cpp ? cpp_unit(n) : ts_unit(n)) lines.push_back(l);
  lines.resize(2000);
  const std::string old_text = join(lines);
  const std::string new_text = join(edit(lines, cpp));
  const std::string path = cpp ? "bench/widgets.cpp" : "bench/items.ts";

  // The process id keeps the files of benchmarks running at the same time apart.
  const std::string dir = "/tmp/structural_diff-bench-" + std::to_string(getpid());
  const std::string a = dir + "-a" + (cpp ? ".cpp" : ".ts"), b = dir + "-b" + (cpp ? ".cpp" : ".ts");
  // Each stream is a temporary, flushed and closed at the end of its statement, so git finds
  // complete files.
  std::ofstream(a) << old_text;
  std::ofstream(b) << new_text;

  std::vector<double> structural, git;
  std::size_t hunks = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = structural_diff::compute_diff(path, old_text, new_text,
                                                      structural_diff::Deadline::after(std::chrono::minutes(5)));
    // The clock is read before the result is checked, and the two tools alternate within each
    // round, so a change in machine load touches both.
    structural.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!result) {
      std::fprintf(stderr, "structural diff failed: %s\n", result.error().message.c_str());
      return 1;
    }
    if (!*result) {
      std::fprintf(stderr, "structural diff gave no result\n");
      return 1;
    }
    hunks = (*result)->size();
    git.push_back(git_diff_ms(a, b));
  }
  std::remove(a.c_str());
  std::remove(b.c_str());

  rusage usage{};
  // RUSAGE_SELF leaves out the git children. Linux reports ru_maxrss in kilobytes, hence the
  // division by 1024 below.
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %zu lines, 50 edits, %zu hunks\n", lang.c_str(), lines.size(), hunks);
  std::printf("structural diff: median %.1f ms over %d runs\n", median(structural), runs);
  std::printf("git diff --histogram: median %.1f ms\n", median(git));
  std::printf("peak resident memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
