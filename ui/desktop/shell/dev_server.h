// The development page server is reached at "localhost", a loopback port that any local user can
// take first, and the page it serves reaches the command bridge: a window loads it only while no
// other user listens there.
#pragma once

#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::desktop::shell {

// Success when no listener of another user holds the URL's port on 127.0.0.1 or ::1 (none at all
// is fine: the page then fails to load, as with the server stopped). PERMISSION_DENIED "the
// development page server localhost:<port> is held by another user" otherwise; INVALID_ARGUMENT
// for a URL that is not "http://localhost:<port>/...".
Result<> check_dev_server(std::string_view url);

}  // namespace ostrel::desktop::shell
