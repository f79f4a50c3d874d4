/*
 * Parses or loads the gateway's trust settings by handing the work to the shared format code, with
 * kTrustFileRules applied in both cases.
 */
#include "trust/trust_settings.h"

namespace ostrel::gateway::trust {

std::optional<formats::TrustSettings> parse_trust_settings(std::string_view text) {
  return ostrel::formats::parse_trust_settings(text, kTrustFileRules);
}

formats::TrustSettings load_trust_settings(const std::filesystem::path& file) {
  return ostrel::formats::load_trust_settings(file, kTrustFileRules);
}

}  // namespace ostrel::gateway::trust
