// The stored-credential commands: save, delete, list, reveal and the storage probe, each one call
// to the credential service; a save or delete then has the gateway rebuild its forge adapters.
#pragma once

#include "commands/dispatcher.h"
#include "commands/integration_records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::credentials {

// The interface's entry: service and host left out when blank, otherwise exactly as received.
CredentialEntryPayload map_credential_entry(gitclient::v1::CredentialMetadata metadata);

void install(Dispatcher& dispatcher);

}  // namespace ostrel::desktop::commands::credentials
