#pragma once
// Failures of the structural diff's own invariants. They stop the computation of one diff
// and travel back as a value (an internal ostrel::Error carrying the text) to the caller,
// who answers with it; nothing is thrown.
#include <string>
#include <utility>

#include "ostrel/common/error.h"

namespace structural_diff {

using ostrel::Result;

inline ostrel::Error invariant_failed(std::string what) { return ostrel::internal_error(std::move(what)); }

}  // namespace structural_diff
