// The record of a remote's forge account binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::remote {

// Describes one remote's account link as the page receives it, with the credential's label and
// user name joined in. bindings_payload fills it by position, and the first four members are all
// strings, so swapping two of them would still compile but mix up their values.
struct RepoRemoteAccountBindingPayload {
  std::string remote_name;
  std::string provider_id;
  std::string host;
  std::string credential_id;
  std::optional<std::string> credential_label;     // left out when absent
  std::optional<std::string> credential_username;  // left out when absent
  static constexpr auto fields() {
    using R = RepoRemoteAccountBindingPayload;
    return std::tuple{field("remote_name", &R::remote_name),
                      field("provider_id", &R::provider_id),
                      field("host", &R::host),
                      field("credential_id", &R::credential_id),
                      omitted_when_absent("credential_label", &R::credential_label),
                      omitted_when_absent("credential_username", &R::credential_username)};
  }
};

}  // namespace ostrel::desktop::commands::remote
