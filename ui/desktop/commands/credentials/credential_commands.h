// The stored-credential commands: save, delete, list, reveal and the storage probe, each one call
// to the credential service; a save or delete then has the gateway rebuild its forge adapters.
#pragma once

#include "commands/dispatcher.h"
#include "commands/credentials/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::credentials {

// The interface's entry: service and host left out when blank, otherwise exactly as received.
CredentialEntryPayload map_credential_entry(gitclient::v1::CredentialMetadata metadata);

// The commands' handlers, listed in the folder's table.
void save(AppState& app, CommandRequest req);
void remove(AppState& app, CommandRequest req);
void list(AppState& app, CommandRequest req);
void reveal(AppState& app, CommandRequest req);
void storage_status(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::credentials
