// The three record arguments of commands (the commit policy, the commit to check, the credential
// to store), read from the argument object with the interface's exact error texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/bridge.h"
#include "commands/integration_records.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands {

struct UiCommitValidationInput {
  std::optional<std::string> branch;
  std::optional<std::string> message;
  std::optional<bool> is_signed;
  std::optional<std::string> signer;
  std::optional<bool> has_signoff;
  bool operator==(const UiCommitValidationInput&) const = default;
};

struct CredentialInputPayload {
  std::optional<std::string> id;
  std::string label;
  std::string username;
  std::int32_t kind = 0;
  std::string secret;
  std::optional<std::string> service;
  std::optional<std::string> host;
  bool operator==(const CredentialInputPayload&) const = default;
};

// Each reads an object (keys visited in byte order, unknown keys ignored) or an array of the
// values in table order. The error is the reader's own text ("missing field `kind`", "invalid
// type: ...", "invalid length ...").
Result<UiPolicyConfig> read_policy_config(const Json& value);
Result<UiCommitValidationInput> read_commit_validation_input(const Json& value);
Result<CredentialInputPayload> read_credential_input(const Json& value);

// The record under `key` of a command's argument object; errors carry the whole argument error
// text of the command.
Result<UiPolicyConfig> policy_config_arg(const Json& args, std::string_view key, std::string_view command);
Result<UiCommitValidationInput> commit_validation_input_arg(const Json& args, std::string_view key,
                                                            std::string_view command);
Result<CredentialInputPayload> credential_input_arg(const Json& args, std::string_view key, std::string_view command);

}  // namespace ostrel::desktop::commands
