// The desktop's Secret Service (through libsecret) as the credential service's keychain.
#pragma once

#include <optional>

#include "store/secret_store.h"

namespace ostrel::cred::store {

inline constexpr char kKeychainService[] = "OstrelCredentials";

// Items carry the attributes service="OstrelCredentials" and account=<id> in the default
// collection. Stateless; safe to call from several threads.
class NativeSecretStore final : public SecretStore {
 public:
  NativeSecretStore() = default;
  // A store whose session bus was refused (check_session_bus): every call fails with UNAVAILABLE
  // and that reason, and libsecret is never asked.
  explicit NativeSecretStore(Error refused_bus) : refused_bus_(std::move(refused_bus)) {}
  Result<> set_secret(const std::string& id, const std::string& secret) override;
  Result<std::string> get_secret(const std::string& id) override;
  Result<> delete_secret(const std::string& id) override;

 private:
  std::optional<Error> refused_bus_;
};

}  // namespace ostrel::cred::store
