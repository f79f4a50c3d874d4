// The record of a file the diagnostics export gathered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::diagnostics {

struct DiagnosticFilePayload {
  std::string label;
  std::string path;
  std::uint64_t bytes = 0;
  static constexpr auto fields() {
    using R = DiagnosticFilePayload;
    return std::tuple{field("label", &R::label), field("path", &R::path), field("bytes", &R::bytes)};
  }
};

}  // namespace ostrel::desktop::commands::diagnostics
