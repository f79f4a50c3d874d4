// The trust settings as they reach git children, and certificate pins checked against the
// repository's remotes before a git command (the file and the probe: ostrel/formats/trust.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/libgit2.h"
#include "ostrel/formats/trust.h"

namespace ostrel::git_core {

// git-core's reading of the file: absent "use system" flags are true (inherit the service's
// proxy), and any key given twice in the settings object rejects it.
inline constexpr formats::TrustFileRules kTrustFileRules{true, true, formats::TrustFileRules::Repeats::AnyTopLevelKey};

std::filesystem::path trust_store_path(const std::filesystem::path& run_dir);

// The settings of the run directory, normalised; the defaults when the file is missing or unreadable.
formats::TrustSettings load_trust_settings(const std::filesystem::path& run_dir);

// Host of a remote URL (lower case), also of the scp-like "user@host:path"; none for local paths.
std::optional<std::string> remote_url_host(const std::string& url);

// Probes one pinned server (see check_pin). Success or the failure text.
Result<> probe_pin(const std::string& host, const formats::PinnedCertSetting& pin);

// Checks every pin against the hosts of the repository's remotes (or of `urls` when the
// repository does not exist yet, as for a clone).
Result<> enforce_pinned_certs(const std::filesystem::path& repo, const formats::TrustSettings& settings);
Result<> enforce_pinned_certs_for_urls(const std::vector<std::string>& urls, const formats::TrustSettings& settings);

}  // namespace ostrel::git_core
