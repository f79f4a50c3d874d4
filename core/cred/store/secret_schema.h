// The item schema of the credential keychain (attributes "service" and "account").
#pragma once

#include <libsecret/secret.h>

namespace ostrel::cred::store {

const SecretSchema* credential_secret_schema();

}  // namespace ostrel::cred::store
