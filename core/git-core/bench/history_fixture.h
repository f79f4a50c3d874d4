// The history the paging benchmarks list, as one `git fast-import` stream.
#pragma once

#include <string>

namespace ostrel::git_core::bench {

// Main line commits 1..n; every 50th main commit merges a two-commit side line; every 5,000th
// starts a branch of 20 commits that is never merged.
inline std::string import_stream(int commits) {
  std::string s;
  s.reserve(static_cast<std::size_t>(commits) * 170);
  auto commit = [&](const std::string& ref, int mark, int ts, int from, int merge) {
    std::string msg = "commit number " + std::to_string(mark) + "\n";
    std::string sig = "Bench <b@example.com> " + std::to_string(ts) + " +0000\n";
    s += "commit " + ref + "\nmark :" + std::to_string(mark) + "\nauthor " + sig + "committer " + sig + "data " +
         std::to_string(msg.size()) + "\n" + msg;
    if (from) s += "from :" + std::to_string(from) + "\n";
    if (merge) s += "merge :" + std::to_string(merge) + "\n";
    s += "\n";
  };
  int extra = commits;  // side and branch commits get marks above the main line's
  for (int i = 1; i <= commits; ++i) {
    int merge = 0;
    if (i > 2 && i % 50 == 0) {
      commit("refs/heads/side", ++extra, 1500000000 + i * 10, i - 2, 0);
      commit("refs/heads/side", extra + 1, 1500000000 + i * 10 + 1, extra, 0);
      merge = ++extra;
    }
    if (i % 5000 == 0) {
      std::string branch = "refs/heads/open" + std::to_string(i);
      int from = i - 1;
      for (int k = 0; k < 20; ++k) {
        commit(branch, ++extra, 1500000000 + i * 10 + 3 + k * 25, from, 0);
        from = extra;
      }
    }
    commit("refs/heads/main", i, 1500000000 + i * 10 + 2, i > 1 ? i - 1 : 0, merge);
  }
  s += "reset refs/tags/mid\nfrom :" + std::to_string(commits / 2) + "\n\n";
  return s;
}

}  // namespace ostrel::git_core::bench
