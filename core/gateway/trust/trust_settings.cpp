#include "trust/trust_settings.h"

namespace ostrel::gateway::trust {

std::optional<TrustSettings> parse_trust_settings(std::string_view text) {
  return ostrel::parse_trust_settings(text, kTrustFileRules);
}

TrustSettings load_trust_settings(const std::filesystem::path& file) {
  return ostrel::load_trust_settings(file, kTrustFileRules);
}

}  // namespace ostrel::gateway::trust
