// git as a program of the same name put first on the path, for tests that count or slow what the
// service asks of git.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/fixture.h"

namespace ostrel::git_core::testing {

// git as a program of the same name first on the path, until it goes: `arms` (given the real
// git's path) are shell case arms matched against " <arguments> " before the real git runs.
class GitOnPath {
 public:
  GitOnPath(const std::filesystem::path& dir, const std::function<std::string(const std::string&)>& arms)
      : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::string real_git = trimmed(run({"sh", "-c", "command -v git"}, dir).out);
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    write(bin / "git", "#!/bin/sh\ncase \" $* \" in\n" + arms(real_git) + "esac\nexec '" + real_git + "' \"$@\"\n");
    std::filesystem::permissions(bin / "git", std::filesystem::perms::owner_all);
    ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);
  }
  ~GitOnPath() { ::setenv("PATH", saved_path_.c_str(), 1); }
  GitOnPath(const GitOnPath&) = delete;
  GitOnPath& operator=(const GitOnPath&) = delete;

 private:
  std::string saved_path_;
};

}  // namespace ostrel::git_core::testing
