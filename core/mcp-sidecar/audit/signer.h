// Ed25519 signing and checking of audit lines (OpenSSL 3): the install's PKCS#8 private key signs,
// an SPKI public key checks.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <openssl/evp.h>

namespace ostrel::mcp_sidecar::audit {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The display text of a key problem: "cannot read audit signing key file: {}" or
// "audit signing key is not a valid PEM PKCS8 Ed25519 key: {}".
struct SignerError {
  std::string text;
};

class AuditSigner {
 public:
  static std::variant<AuditSigner, SignerError> from_pem_str(std::string_view pem);
  // Only from this user's own file that no one else may read (as a key file always is).
  static std::variant<AuditSigner, SignerError> from_file(const std::string& path);

  // 16 lowercase hex digits: the first 8 bytes of the public key.
  const std::string& key_id() const { return key_id_; }
  // The 64-byte signature over `message`, or none should the signer fail.
  std::optional<std::string> sign(std::string_view message) const;

 private:
  AuditSigner(Pkey key, std::string key_id) : key_(std::move(key)), key_id_(std::move(key_id)) {}
  std::shared_ptr<EVP_PKEY> key_;
  std::string key_id_;
};

std::variant<Pkey, SignerError> parse_public_key_pem(std::string_view pem);

enum class SignatureCheck { kNotObject, kUnsigned, kBadEncoding, kBadLength, kValid, kInvalid };

SignatureCheck verify_audit_event_signature(const nlohmann::json& event, EVP_PKEY* public_key);

// Adds "signature" and "signatureKeyId" over the canonical bytes of the event as it stands.
void sign_event(const AuditSigner& signer, nlohmann::json& event);

}  // namespace ostrel::mcp_sidecar::audit
