/*
 * Hashes the compact text of a JSON value with FNV-1a to get a short fingerprint.
 */
#include "audit/canonical.h"

#include <cstdio>

namespace ostrel::mcp_sidecar::audit {

std::string canonical_bytes(const nlohmann::json& value) { return value.dump(); }

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  // Bytes are read as unsigned: a signed 0x80 would be sign-extended and change the upper bits of
  // the hash.
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::optional<std::string> arguments_fingerprint(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(canonical_bytes(value))));
  return std::string("fnv1a64:") + hex;
}

}  // namespace ostrel::mcp_sidecar::audit
