// The keychain behind the credential service: one secret per account, nothing else.
#pragma once

#include <string>

#include "ostrel/common/error.h"

namespace ostrel::cred::store {

// The error of a missing item, with code kNotFound; the other errors' messages are the texts
// callers see.
inline constexpr char kNotFoundText[] = "No matching entry found in secure storage";

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Stores `secret` under `id`, replacing an earlier secret of that account.
  virtual Result<> set_secret(const std::string& id, const std::string& secret) = 0;
  virtual Result<std::string> get_secret(const std::string& id) = 0;
  virtual Result<> delete_secret(const std::string& id) = 0;
};

}  // namespace ostrel::cred::store
