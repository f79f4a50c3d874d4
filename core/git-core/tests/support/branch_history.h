// A history for a test, written by one `git fast-import`: commits by branch with the parents and
// committer times given, lightweight and annotated tags, branches set at a commit.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {

struct BranchHistory {
  std::string text;
  int mark = 0;
  std::map<std::string, int> tip;

  // A commit on `branch` with `parents` (marks), made at `when`; its mark.
  int commit(const std::string& branch, const std::vector<int>& parents, long when) {
    ++mark;
    const std::string msg = branch + " " + std::to_string(mark) + "\n";
    text += "commit refs/heads/" + branch + "\nmark :" + std::to_string(mark) + "\ncommitter C <c@example.com> " +
            std::to_string(when) + " +0000\ndata " + std::to_string(msg.size()) + "\n" + msg;
    if (!parents.empty()) text += "from :" + std::to_string(parents[0]) + "\n";
    for (std::size_t i = 1; i < parents.size(); ++i) text += "merge :" + std::to_string(parents[i]) + "\n";
    text += "\n";
    return tip[branch] = mark;
  }
  void tag(const std::string& name, int at, bool annotated) {
    if (annotated)
      text += "tag " + name + "\nfrom :" + std::to_string(at) +
              "\ntagger T <t@example.com> 1600000000 +0000\ndata 4\nann\n\n";
    else reset("refs/tags/" + name, at);
  }
  // The reference `name` (in full) at the commit of mark `at`.
  void reset(const std::string& name, int at) { text += "reset " + name + "\nfrom :" + std::to_string(at) + "\n\n"; }
  // Into the repository at `repo`, with main checked out.
  void import(const std::filesystem::path& repo) {
    git(repo, {"fast-import", "--quiet"}, text);
    git(repo, {"checkout", "-q", "-f", "main"});
  }
};

}  // namespace ostrel::git_core::testing
