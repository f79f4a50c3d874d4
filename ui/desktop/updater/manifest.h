// What an update endpoint answers: the JSON manifest of one release, and the semantic versions
// that decide whether it is newer than the running copy.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrel/common/error.h"

namespace ostrel::desktop::updater {

struct SemanticVersion {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release

  // Precedence as semantic versioning defines it; build metadata never counts.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

// "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" without leading zeros.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// {"version", "date", "notes", "url", "signature"}: version, url and signature are required
// texts; date and notes may be missing or null. The signature is the signature file's text.
struct UpdateManifest {
  std::string version;
  std::optional<std::string> date;
  std::optional<std::string> notes;
  std::string url;
  std::string signature;
};

// Refuses duplicate or unknown keys, wrong types, a version that is not semantic and a URL that
// is not http or https.
Result<UpdateManifest> parse_manifest(std::string_view body);

}  // namespace ostrel::desktop::updater
