// The keychain behind the credential service: one secret per account, nothing else.
#pragma once

#include <stdexcept>
#include <string>

namespace ostrel::cred::store {

// A failed storage operation; what() is the text callers see.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kNotFoundText[] = "No matching entry found in secure storage";

// Implementations throw StorageError.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Stores `secret` under `id`, replacing an earlier secret of that account.
  virtual void set_secret(const std::string& id, const std::string& secret) = 0;
  virtual std::string get_secret(const std::string& id) = 0;
  virtual void delete_secret(const std::string& id) = 0;
};

}  // namespace ostrel::cred::store
