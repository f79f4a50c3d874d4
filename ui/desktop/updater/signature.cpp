/*
 * Decodes the text of key and signature files into fixed-size arrays and checks them with OpenSSL.
 * Both parsers split the text into lines, decode base64 and test the exact decoded length before
 * slicing, which the unchecked byte copy relies on. Verification compares key ids, then checks the
 * file's signature, then the comment's, and stops at the first mismatch.
 */
#include "updater/signature.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "ostrel/common/encoding.h"

namespace ostrel::desktop::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Lines without their line ends; a carriage return before a line feed is dropped.
std::vector<std::string_view> signature_file_lines(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "a\r\nb\n" gives "a" and "b".
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // Without this stop, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // Only blank lines at the end are dropped; one in the middle still counts, so it makes a
  // parser's line count fail.
  return lines;
}

// Does no bounds check: the caller must pass at least N bytes.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(from[i]);
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Expects 64 readable bytes at sig. False means a mismatch or an OpenSSL failure alike, so callers
// refuse in both cases.
bool ed25519_verify(const PublicKey& key, const std::uint8_t* sig, std::string_view message) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size()), EVP_PKEY_free);
  MdCtxPtr ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  // The digest type stays null because Ed25519 does its own hashing and OpenSSL accepts no
  // separate digest for it.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Compared with 1 because OpenSSL may also return a negative error value, which would count as
  // true in a plain test.
  return EVP_DigestVerify(ctx.get(), sig, 64, reinterpret_cast<const unsigned char*>(message.data()), message.size()) ==
         1;
}

// Returns the 64 raw digest bytes, not hex text, since those bytes are the message that gets
// verified.
Result<std::string> blake2b512(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), md, &len, EVP_blake2b512(), nullptr) != 1 || len != 64)
    return internal_error("BLAKE2b-512 digest failed");
  return std::string(reinterpret_cast<const char*>(md), len);
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (text.empty()) return invalid_argument("invalid base64 text");
  return base64_decode(text);
}

Result<PublicKey> parse_public_key(std::string_view file_text) {
  auto lines = signature_file_lines(file_text);
  // The prefix is compared without its final blank, so a bare "untrusted comment:" line is
  // accepted.
  if (lines.size() == 2 && lines[0].starts_with(kUntrustedPrefix.substr(0, kUntrustedPrefix.size() - 1)))
    lines.erase(lines.begin());
  if (lines.size() != 1) return invalid_argument("invalid update public key: expected a comment line and a key line");
  auto raw = decode_base64(lines[0]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets 0, 2
  // and 10 below.
  if (!raw || raw->size() != 42 || raw->substr(0, 2) != "Ed")
    return invalid_argument("invalid update public key: the key line is not an Ed25519 public key");
  PublicKey key;
  copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
  return key;
}

Result<Signature> parse_signature(std::string_view file_text) {
  auto lines = signature_file_lines(file_text);
  if (lines.size() != 4) return invalid_argument("invalid update signature: expected four lines");
  if (!lines[0].starts_with(kUntrustedPrefix.substr(0, kUntrustedPrefix.size() - 1)))
    return invalid_argument("invalid update signature: the first line is not an untrusted comment");
  // Here the blank after the colon is required, because the comment is taken as everything behind
  // the full prefix.
  if (!lines[2].starts_with(kTrustedPrefix))
    return invalid_argument("invalid update signature: the third line is not a trusted comment");
  auto raw = decode_base64(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!raw || raw->size() != 74) return invalid_argument("invalid update signature: the signature line is malformed");
  Signature sig;
  std::string_view alg = std::string_view(*raw).substr(0, 2);
  // The two forms differ only in the case of the second letter: "ED" signs the digest, "Ed" the
  // file itself.
  if (alg == "ED") {
    sig.prehashed = true;
  } else if (alg != "Ed") {
    return invalid_argument("invalid update signature: unknown signature algorithm");
  }
  copy_bytes(sig.key_id, std::string_view(*raw).substr(2, 8));
  copy_bytes(sig.signature, std::string_view(*raw).substr(10, 64));
  // Kept exactly, trailing blanks included, because these bytes are part of what the comment's
  // signature covers.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64)
    return invalid_argument("invalid update signature: the trusted comment's signature is malformed");
  copy_bytes(sig.comment_signature, *global);
  return sig;
}

Result<> verify_signature(const PublicKey& key, const Signature& signature, std::string_view data) {
  if (signature.key_id != key.key_id)
    return failed_precondition("update signature was made with a different key than the update key");
  // Declared outside the branch because the view passed to the check below points into it.
  std::string digest;
  if (signature.prehashed) {
    auto d = blake2b512(data);
    if (!d) return d.error();
    digest = std::move(*d);
  }
  if (!ed25519_verify(key, signature.signature.data(), signature.prehashed ? std::string_view(digest) : data))
    return failed_precondition("update signature does not match the downloaded file");
  // The signed message is the 64 signature bytes followed directly by the comment, so a 20-byte
  // comment gives 84 bytes. This ties the comment to this one file signature: it cannot be moved
  // to another.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (!ed25519_verify(key, signature.comment_signature.data(), signed_comment))
    return failed_precondition("update signature's trusted comment was altered");
  return success();
}

}  // namespace ostrel::desktop::updater
