// SHA-256 with the framing the status signatures and fingerprints share.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::git_core::status {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void bytes(const void* data, std::size_t n);
  void byte(uint8_t b) { bytes(&b, 1); }
  void u32le(uint32_t v);
  void u64le(uint64_t v);
  void i32le(int32_t v) { u32le(static_cast<uint32_t>(v)); }
  // Byte length as unsigned 64-bit little-endian, then the bytes.
  void framed(std::string_view text);
  // The digest as 64 lower-case hex digits; the state is spent afterwards.
  std::string hex();

 private:
  EVP_MD_CTX* md_ctx_;
};

}  // namespace ostrel::git_core::status
