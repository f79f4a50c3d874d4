// The records of the credential commands: a stored entry as listed, and the entry to store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/record.h"

namespace ostrel::desktop::commands::credentials {

// What the interface sees of a stored credential. It has no member for the secret, so a listing
// cannot carry one; reveal adds it next to this record.
struct CredentialEntryPayload {
  std::string id;
  std::string label;
  std::string username;
  // The service's enum value as a plain number, cast in map_credential_entry.
  std::int32_t kind = 0;
  std::uint64_t created_at_unix = 0;
  std::uint64_t updated_at_unix = 0;
  std::optional<std::string> service;  // left out when absent
  std::optional<std::string> host;     // left out when absent
  static constexpr auto fields() {
    using R = CredentialEntryPayload;
    return std::tuple{field("id", &R::id),
                      field("label", &R::label),
                      field("username", &R::username),
                      field("kind", &R::kind),
                      field("created_at_unix", &R::created_at_unix),
                      field("updated_at_unix", &R::updated_at_unix),
                      omitted_when_absent("service", &R::service),
                      omitted_when_absent("host", &R::host)};
  }
};

// What the interface sends to save a credential. The label and the secret must not be blank, which
// the save handler checks; the id, service and host may be absent.
struct CredentialInputPayload {
  std::optional<std::string> id;
  std::string label;
  std::string username;
  std::int32_t kind = 0;
  std::string secret;
  std::optional<std::string> service;
  std::optional<std::string> host;
  // Compares every member, the secret included.
  bool operator==(const CredentialInputPayload&) const = default;
  static constexpr auto fields() {
    using R = CredentialInputPayload;
    // Ties each member to its name in the incoming JSON, so a renamed key has to be changed on
    // both sides. Unlike the listed entry, service and host are plain fields here.
    return std::tuple{field("id", &R::id),     field("label", &R::label),   field("username", &R::username),
                      field("kind", &R::kind), field("secret", &R::secret), field("service", &R::service),
                      field("host", &R::host)};
  }
};

}  // namespace ostrel::desktop::commands::credentials
