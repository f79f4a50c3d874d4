// The record of a submodule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::submodule {

// fields() ties each JSON key to its member, so the record's shape is stated once. A new member
// needs an entry there, or code that walks the tuple will not see it.
struct SubmodulePayload {
  std::string name;
  std::string path;
  std::string url;
  std::string head_oid;
  bool is_dirty = false;
  static constexpr auto fields() {
    using R = SubmodulePayload;
    return std::tuple{field("name", &R::name), field("path", &R::path), field("url", &R::url),
                      field("head_oid", &R::head_oid), field("is_dirty", &R::is_dirty)};
  }
};

}  // namespace ostrel::desktop::commands::submodule
