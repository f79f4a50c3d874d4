/*
 * Takes the port out of a development address and refuses it when another user is listening there
 * on either loopback form.
 */
#include "shell/dev_server.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "ostrel/common/listen_address.h"
#include "ostrel/common/listener_owner.h"

namespace ostrel::desktop::shell {

Result<> check_dev_server(std::string_view url) {
  constexpr std::string_view kPrefix = "http://localhost:";
  std::string_view rest = url;
  if (!rest.starts_with(kPrefix)) return invalid_argument("development address is not http://localhost:<port>/");
  rest.remove_prefix(kPrefix.size());
  // Keeps what stands before the first slash, or everything when there is none: "5173/index.html"
  // and "5173" both give "5173".
  rest = rest.substr(0, rest.find('/'));
  unsigned port = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
  // The end check rejects trailing characters as in "5173x", and ec covers an empty or overflowing
  // number. The range check has to come before the cast below, which would turn 65537 into 1.
  if (ec != std::errc() || end != rest.data() + rest.size() || port == 0 || port > 65535)
    return invalid_argument("development address is not http://localhost:<port>/");
  // The engine may try either loopback form of "localhost".
  for (auto [host, v6] : {std::pair{"127.0.0.1", false}, std::pair{"::1", true}}) {
    ListenAddress address{host, v6, static_cast<std::uint16_t>(port)};
    // Only a listener known to be another user's refuses the address; one such result on either
    // loopback form is enough.
    if (listener_ownership(address) == ListenerOwnership::kOther)
      return Error{ErrorCode::kPermissionDenied,
                   "the development page server localhost:" + std::to_string(port) + " is held by another user"};
  }
  return success();
}

}  // namespace ostrel::desktop::shell
