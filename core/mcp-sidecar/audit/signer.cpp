/*
 * Loads an Ed25519 key, signs audit events with it and checks such signatures. from_file passes
 * the key text to from_pem_str, which builds the signer. sign_event and
 * verify_audit_event_signature must agree on one message, the canonical bytes of the event without
 * its two signature members, so a change to it on one side is needed on the other. OpenSSL's error
 * queue is shared by all calls on a thread, which is why it is cleared here so often.
 */
#include "audit/signer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "audit/canonical.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/encoding.h"
#include "ostrel/common/run_dir.h"
#include "ostrel/common/unique_fd.h"

namespace ostrel::mcp_sidecar::audit {

namespace {

constexpr std::string_view kInvalidKey = "audit signing key is not a valid PEM PKCS8 Ed25519 key: ";

// Reports the oldest queued error and drops the rest; call it right after the OpenSSL call that
// failed, before the queue changes.
std::string openssl_error(const char* fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct InfoDeleter {
  void operator()(PKCS8_PRIV_KEY_INFO* info) const { PKCS8_PRIV_KEY_INFO_free(info); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// The BIO reads `text` in place without copying it, so the text must outlive the BIO.
std::unique_ptr<BIO, BioDeleter> memory_bio(std::string_view text) {
  return std::unique_ptr<BIO, BioDeleter>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

}  // namespace

std::variant<AuditSigner, SignerError> AuditSigner::from_pem_str(std::string_view pem) {
  ERR_clear_error();
  auto bio = memory_bio(pem);
  // This reader takes an unencrypted PKCS8 block ("PRIVATE KEY"); other PEM forms of a private key
  // end in the error below.
  std::unique_ptr<PKCS8_PRIV_KEY_INFO, InfoDeleter> info(
      PEM_read_bio_PKCS8_PRIV_KEY_INFO(bio.get(), nullptr, nullptr, nullptr));
  if (!info) return SignerError{std::string(kInvalidKey) + openssl_error("no PKCS8 private key found")};
  Pkey key(EVP_PKCS82PKEY(info.get()));
  if (!key) return SignerError{std::string(kInvalidKey) + openssl_error("undecodable PKCS8 private key")};
  // PKCS8 can hold other kinds of key, such as RSA, so the type is checked before the 32 raw bytes
  // are read.
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return SignerError{std::string(kInvalidKey) + "not an Ed25519 key"};
  unsigned char pub[32];
  std::size_t len = sizeof pub;
  if (EVP_PKEY_get_raw_public_key(key.get(), pub, &len) != 1 || len != 32) {
    return SignerError{std::string(kInvalidKey) + openssl_error("no public key")};
  }
  // The key id: the public key's first eight bytes.
  std::string key_id = hex_encode(std::string_view(reinterpret_cast<const char*>(pub), 8));
  return AuditSigner(std::move(key), std::move(key_id));
}

std::variant<AuditSigner, SignerError> AuditSigner::from_file(const std::string& path) {
  const std::string unreadable = "cannot read audit signing key file: ";
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer. The fstat and
  // the read use this one descriptor, so both see the same file even if the path is replaced
  // meanwhile.
  UniqueFd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat st {};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return SignerError{unreadable + std::strerror(errno)};
  // A key that another user owns or may read lets them sign lines too: its signatures would prove
  // nothing, so the log is written unsigned (and says so) rather than signed with it.
  if (Result<> own = check_private_file(path, "", st); !own)
    return SignerError{unreadable + own.error().message.substr(1)};  // "<path> is owned by another user"
  std::string text;
  if (int err = read_all(f.fd, text); err != 0) return SignerError{unreadable + std::strerror(err)};
  return from_pem_str(text);
}

std::optional<std::string> AuditSigner::sign(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  unsigned char sig[64];
  std::size_t len = sizeof sig;
  // No digest is named, since Ed25519 hashes the message itself and takes it in one call.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) !=
          1 ||
      len != 64) {
    ERR_clear_error();
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(sig), len);
}

std::variant<Pkey, SignerError> parse_public_key_pem(std::string_view pem) {
  ERR_clear_error();
  auto bio = memory_bio(pem);
  Pkey key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return SignerError{std::string(kInvalidKey) + openssl_error("no public key found")};
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return SignerError{std::string(kInvalidKey) + "not an Ed25519 key"};
  return key;
}

SignatureCheck verify_audit_event_signature(const nlohmann::json& event, EVP_PKEY* public_key) {
  if (!event.is_object()) return SignatureCheck::kNotObject;
  auto it = event.find("signature");
  if (it == event.end() || !it->is_string()) return SignatureCheck::kUnsigned;
  auto signature = ostrel::base64url_decode(it->get_ref<const std::string&>());
  if (!signature) return SignatureCheck::kBadEncoding;
  // A signature of 63 decoded bytes gives kBadLength, not kInvalid.
  if (signature->size() != 64) return SignatureCheck::kBadLength;
  // Works on a copy without these two members, because sign_event adds them after signing.
  nlohmann::json body = event;
  body.erase("signature");
  body.erase("signatureKeyId");
  const std::string message = canonical_bytes(body);
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  const bool valid =
      ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, public_key) == 1 &&
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // A failed check leaves errors in the queue, which a later openssl_error could report as its
  // own.
  ERR_clear_error();
  return valid ? SignatureCheck::kValid : SignatureCheck::kInvalid;
}

// Erasing first makes signing repeatable: the signature covers the same bytes whether or not the
// event was signed before. Set the other members, such as "seq", before this call; a later change
// to them makes the signature fail.
void sign_event(const AuditSigner& signer, nlohmann::json& event) {
  event.erase("signature");
  event.erase("signatureKeyId");
  auto signature = signer.sign(canonical_bytes(event));
  if (!signature) return;  // left unsigned: verification counts it as such, never as valid
  event["signature"] = ostrel::base64url_encode(*signature);
  event["signatureKeyId"] = signer.key_id();
}

}  // namespace ostrel::mcp_sidecar::audit
