// The trust settings file ("security/trust.json"): its one writer and the application's reader,
// and the two commands of the security screen. The git service and the gateway read the same file.
#pragma once

#include <filesystem>
#include <optional>

#include "commands/dispatcher.h"
#include "commands/security/records.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::security {

// "security/trust.json" in the run directory, its folder created.
Result<std::filesystem::path> trust_config_path();

// The file's settings; the defaults (system CA and proxy on, validation on, no pins) whenever the
// file is missing or unreadable. Never fails.
UiTrustConfig load_trust_config();

// Writes the whole file atomically with mode 0600 (a proxy URL may carry a password). A pin that
// does not normalise refuses the save, naming it, and leaves the file as it was.
Result<> save_trust_config(const UiTrustConfig& config);

// The pin with host lower-cased and cleaned, 64 upper-case hex digits and port 0 as 443; nothing
// when it is unusable.
std::optional<UiPinnedCert> normalize_ui_pin(UiPinnedCert pin);

// Reads the "config" argument: absent keys take the file's defaults, unknown keys are ignored.
// The error is the reader's own text.
Result<UiTrustConfig> read_trust_config(const Json& value);

// The commands' handlers, listed in the folder's table.
void get_trust(AppState& app, CommandRequest req);
void set_trust(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::security
