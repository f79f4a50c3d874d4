// The gateway's reading of the trust settings file ("security/trust.json" in the run directory);
// the file format and its normalising are shared (ostrel/formats/trust.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "ostrel/formats/trust.h"

namespace ostrel::gateway::trust {

// Absent "use system" flags are false, and only known keys given twice reject the file.
inline constexpr formats::TrustFileRules kTrustFileRules{};

// The settings of the file's text, or nothing when the text is not a valid settings record.
// Pins are returned as written (not yet normalised).
std::optional<formats::TrustSettings> parse_trust_settings(std::string_view text);

// Reads and normalises the file; any problem with it gives the defaults. Never fails, logs nothing.
formats::TrustSettings load_trust_settings(const std::filesystem::path& file);

}  // namespace ostrel::gateway::trust
