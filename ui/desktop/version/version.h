// The application's one version, for the context, the updater and the page.
#pragma once

#include <string_view>

namespace ostrel::desktop {

inline constexpr std::string_view kAppVersion = "0.1.0";

}  // namespace ostrel::desktop
