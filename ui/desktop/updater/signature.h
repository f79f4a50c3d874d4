// Signed-file checks for updates: the public-key and signature files of the signing tool, and
// Ed25519 verification of both signature forms (over the file's BLAKE2b-512 digest, or over the
// file itself) together with the trusted comment, which carries its own signature.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ostrel/common/error.h"

namespace ostrel::desktop::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // signed over the BLAKE2b-512 digest of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> comment_signature{};  // over signature || trusted comment
};

// Strict standard base64 (padding required, no blanks).
Result<std::string> decode_base64(std::string_view text);

// The public-key file: an "untrusted comment:" line, then the key line. A bare key line is
// accepted as well.
Result<PublicKey> parse_public_key(std::string_view file_text);

// The signature file: "untrusted comment:" line, signature line, "trusted comment:" line and the
// comment's signature line.
Result<Signature> parse_signature(std::string_view file_text);

// Succeeds only when `data` is what `key` signed and the trusted comment is unchanged.
Result<> verify_signature(const PublicKey& key, const Signature& signature, std::string_view data);

}  // namespace ostrel::desktop::updater
