#pragma once
// Internal invariant failures of the structural diff. They stop the computation of one
// diff; ordinary input never reaches them. Callers treat them like any other failure of
// the task that ran the diff.
#include <stdexcept>
#include <string>

namespace structural_diff {

struct FatalError : std::logic_error {
  explicit FatalError(const std::string& what) : std::logic_error(what) {}
};

}  // namespace structural_diff
