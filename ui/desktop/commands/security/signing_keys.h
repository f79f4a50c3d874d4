// The user's list of signing keys ("security/keys.json", only the application reads it) and the
// check whether an SSH and a GPG agent are reachable.
#pragma once

#include <filesystem>
#include <optional>

#include "commands/dispatcher.h"
#include "commands/security/records.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::security {

Result<std::filesystem::path> keys_file_path();

// The list, three empty arrays for a missing file; an error for a file that exists but cannot be
// read as the list, so that no change ever replaces it.
Result<UiKeysPayload> read_keys_file();

// The list, or three empty arrays whenever the file cannot be used.
UiKeysPayload load_keys_file();

// Writes the whole list atomically.
Result<> save_keys_file(const UiKeysPayload& keys);

// The key list's JSON text, or nothing when it is not the list.
std::optional<UiKeysPayload> parse_keys_text(std::string_view text);

AgentInfoPayload detect_ssh_agent();
AgentInfoPayload detect_gpg_agent();

// The commands' handlers, listed in the folder's table.
void list_keys(AppState& app, CommandRequest req);
void add_key(AppState& app, CommandRequest req);
void remove_key(AppState& app, CommandRequest req);
void get_agents(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::security
