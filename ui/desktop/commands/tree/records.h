// The record of a tree listing: one entry of a folder level.
#pragma once

#include <string>

#include "commands/record.h"

namespace ostrel::desktop::commands::tree {

struct TreeEntryPayload {
  std::string id;
  std::string name;
  std::string path;
  std::string kind;
  static constexpr auto fields() {
    using R = TreeEntryPayload;
    return std::tuple{field("id", &R::id), field("name", &R::name), field("path", &R::path), field("kind", &R::kind)};
  }
};

}  // namespace ostrel::desktop::commands::tree
