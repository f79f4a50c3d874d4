// Applying a sparse profile to a repository's working tree with git's own sparse checkout.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "context/context.h"
#include "ostrel/common/error.h"

namespace ostrel::git_core::sparse {

inline constexpr char kNoPatternText[] = "Sparse profile requires at least one pattern";

// Each pattern trimmed of white space; the blank ones dropped; order kept.
template <class Range>
std::vector<std::string> normalize_sparse_patterns(const Range& patterns);

// Turns sparse checkout on in `workdir` (cone or plain patterns) and sets `patterns` through
// `git sparse-checkout set --stdin`. The first failing git step ends it with that step's error;
// earlier steps stay done. An empty list: INVALID_ARGUMENT kNoPatternText, no git run.
Result<> apply_sparse_profile(const ServiceContext& ctx, const std::filesystem::path& workdir,
                              const std::vector<std::string>& patterns, bool cone);

}  // namespace ostrel::git_core::sparse

#include "ostrel/common/text.h"

namespace ostrel::git_core::sparse {

template <class Range>
std::vector<std::string> normalize_sparse_patterns(const Range& patterns) {
  std::vector<std::string> out;
  for (const auto& p : patterns)
    if (auto t = trim_unicode_white_space(p); !t.empty()) out.emplace_back(t);
  return out;
}

}  // namespace ostrel::git_core::sparse
