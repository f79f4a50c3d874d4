// The interface's saved partial-clone settings of a repository, as the commands answer them and as
// their file holds them.
#pragma once

#include <string>

#include "commands/record.h"

namespace ostrel::desktop::commands::partial {

struct PartialUiConfig {
  std::string remote;
  std::string filter;
  bool fetch_now = false;
  static constexpr auto fields() {
    using R = PartialUiConfig;
    return std::tuple{field("remote", &R::remote), field("filter", &R::filter), field("fetch_now", &R::fetch_now)};
  }
};

}  // namespace ostrel::desktop::commands::partial
