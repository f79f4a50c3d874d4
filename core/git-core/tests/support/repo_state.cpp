#include "tests/support/repo_state.h"

#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {
namespace fs = std::filesystem;

std::string repo_state(const fs::path& repo) {
  std::string out = "refs:\n";
  std::istringstream refs(run({"git", "for-each-ref", "--format=%(refname) %(objectname)"}, repo).out);
  for (std::string l; std::getline(refs, l);)
    if (l.rfind("refs/ostrel/", 0) != 0) out += l + "\n";
  out += "head: " + run({"git", "symbolic-ref", "-q", "HEAD"}, repo).out;
  out += "commit: " + run({"git", "rev-parse", "HEAD"}, repo).out;
  out += "index:\n" + run({"git", "ls-files", "-s"}, repo).out;
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(repo); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == ".git") {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), repo).string()] = bytes.str();
  }
  for (const auto& [name, bytes] : files) out += "file " + name + ": " + bytes + "\n";
  return out;
}

}  // namespace ostrel::git_core::testing
