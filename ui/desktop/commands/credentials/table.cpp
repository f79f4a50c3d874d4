/*
 * Maps the credential command names to their handlers; "delete" goes to remove, since the word is
 * reserved in C++.
 */
#include "commands/credentials/table.h"

#include "commands/credentials/credential_commands.h"

namespace ostrel::desktop::commands::credentials {

CommandTable table() {
  return {
      {"rpc_credentials_save", save},
      {"rpc_credentials_delete", remove},
      {"rpc_credentials_list", list},
      {"rpc_credentials_reveal", reveal},
      {"rpc_credentials_storage_status", storage_status},
  };
}

}  // namespace ostrel::desktop::commands::credentials
