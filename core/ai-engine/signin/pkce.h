// Proof-key material of the browser sign-in (S256 code challenge) and the reading of its
// callback's query.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ostrel::ai_engine::signin {

// base64url without padding of SHA-256(verifier).
std::string code_challenge(std::string_view verifier);

// Pairs of a query, form-decoded ("+" as space); a repeated key keeps its last value.
std::map<std::string, std::string> parse_form(std::string_view query);

}  // namespace ostrel::ai_engine::signin
