/*
 * Turns a verifier into its hashed challenge text and a callback query into decoded pairs; the two
 * functions share no state.
 */
#include "signin/pkce.h"

#include <openssl/sha.h>

#include "ostrel/common/encoding.h"

namespace ostrel::ai_engine::signin {

std::string code_challenge(std::string_view verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return ostrel::base64url_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::map<std::string, std::string> parse_form(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    auto amp = query.find('&');
    // Cutting at "&" and "=" comes before decoding, so an escaped separator stays data: "a=1%262"
    // gives "a" the value "1&2".
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    auto eq = pair.find('=');
    // A pair with no "=" becomes a key with an empty value.
    out[percent_decode(pair.substr(0, eq), true)] =
        eq == std::string_view::npos ? "" : percent_decode(pair.substr(eq + 1), true);
  }
  return out;
}

}  // namespace ostrel::ai_engine::signin
