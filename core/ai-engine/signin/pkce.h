// Proof-key material of the browser sign-in (S256 code challenge) and form encoding of its
// addresses and token requests.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ostrel::ai_engine::signin {

// base64url without padding of SHA-256(verifier).
std::string code_challenge(std::string_view verifier);
std::string base64url_encode(std::string_view bytes);

// application/x-www-form-urlencoded: space as "+", everything but unreserved characters escaped.
std::string form_encode(std::string_view text);
// "+" as space, percent escapes decoded (a bad escape is kept as written).
std::string form_decode(std::string_view text);
// Pairs of a query; a repeated key keeps its last value.
std::map<std::string, std::string> parse_form(std::string_view query);

}  // namespace ostrel::ai_engine::signin
