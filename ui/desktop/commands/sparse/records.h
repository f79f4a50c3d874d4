// The interface's saved sparse profiles, as the commands answer them and as their file holds them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::sparse {

struct UiSparseProfilePayload {
  std::string name;
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool cone = false;
  static constexpr auto fields() {
    using R = UiSparseProfilePayload;
    return std::tuple{field("name", &R::name), field("include", &R::include), field("exclude", &R::exclude),
                      field("cone", &R::cone)};
  }
};

// A profile as stored in its repository's profiles file, where its name is the member key.
struct UiSparseProfile {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  bool cone = false;
  static constexpr auto fields() {
    using R = UiSparseProfile;
    return std::tuple{field("include", &R::include), field("exclude", &R::exclude), field("cone", &R::cone)};
  }
};

// A repository's sparse profiles file: {"profiles": {name: profile, ...}}.
std::string sparse_profiles_file_text(const std::map<std::string, UiSparseProfile>& profiles);

}  // namespace ostrel::desktop::commands::sparse
