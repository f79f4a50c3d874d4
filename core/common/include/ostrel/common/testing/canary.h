// A program that only leaves a line in its marker file: the probe of the tests that check that a
// read starts no program a repository's configuration names. Shared by the test support of every
// program that runs git on such repositories.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::testing {

struct Canary {
  std::filesystem::path script;  // what the configuration names
  std::filesystem::path marker;  // exists once anything started the script
};

// Writes `dir/name`, which appends its arguments to `dir/<name>.ran` and fails.
inline Canary make_canary(const std::filesystem::path& dir, const std::string& name = "canary.sh") {
  Canary canary{dir / name, dir / (name + ".ran")};
  std::ofstream(canary.script, std::ios::binary)
      << "#!/bin/sh\necho \"$0 $*\" >> '" << canary.marker.string() << "'\nexit 1\n";
  std::filesystem::permissions(canary.script, std::filesystem::perms::owner_all);
  return canary;
}

}  // namespace ostrel::testing
