// The desktop's Secret Service (through libsecret) as the credential service's keychain.
#pragma once

#include "store/secret_store.h"

namespace ostrel::cred::store {

inline constexpr char kKeychainService[] = "OstrelCredentials";

// Items carry the attributes service="OstrelCredentials" and account=<id> in the default
// collection. Stateless; safe to call from several threads.
class NativeSecretStore final : public SecretStore {
 public:
  Result<> set_secret(const std::string& id, const std::string& secret) override;
  Result<std::string> get_secret(const std::string& id) override;
  Result<> delete_secret(const std::string& id) override;
};

}  // namespace ostrel::cred::store
