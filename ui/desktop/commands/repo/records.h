// The record of the repository hygiene dialog: the root ".gitignore" and its suggested lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::repo {

struct RepoHygieneFilePayload {
  bool exists = false;
  std::string path;
  std::string content;
  std::vector<std::string> suggested_lines;
  static constexpr auto fields() {
    using R = RepoHygieneFilePayload;
    return std::tuple{field("exists", &R::exists), field("path", &R::path), field("content", &R::content),
                      field("suggested_lines", &R::suggested_lines)};
  }
};

}  // namespace ostrel::desktop::commands::repo
