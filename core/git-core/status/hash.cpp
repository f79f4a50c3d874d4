/*
 * Wraps an OpenSSL digest context; the integer and framing helpers all pass through `bytes`, with
 * integers written lowest byte first so that digests don't depend on the machine's byte order.
 */
#include "status/hash.h"

#include <stdexcept>

#include "ostrel/common/encoding.h"

namespace ostrel::git_core::status {

Sha256::Sha256() : md_ctx_(EVP_MD_CTX_new()) {
  if (!md_ctx_ || EVP_DigestInit_ex(md_ctx_, EVP_sha256(), nullptr) != 1) {
    // The destructor doesn't run when a constructor throws, so the context is freed here.
    EVP_MD_CTX_free(md_ctx_);
    throw std::runtime_error("SHA-256 unavailable");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(md_ctx_); }

void Sha256::bytes(const void* data, std::size_t n) { EVP_DigestUpdate(md_ctx_, data, n); }

void Sha256::u32le(uint32_t v) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  bytes(b, 4);
}

void Sha256::u64le(uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  bytes(b, 8);
}

void Sha256::framed(std::string_view text) {
  // The length prefix keeps "ab" + "c" distinct from "a" + "bc".
  u64le(text.size());
  bytes(text.data(), text.size());
}

std::string Sha256::hex() {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(md_ctx_, md, &len);
  return hex_encode(std::string_view(reinterpret_cast<const char*>(md), len));
}

}  // namespace ostrel::git_core::status
