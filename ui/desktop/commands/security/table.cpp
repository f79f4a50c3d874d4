#include "commands/security/table.h"

#include "commands/security/avatar.h"
#include "commands/security/signing_keys.h"
#include "commands/security/trust_settings.h"

namespace ostrel::desktop::commands::security {

CommandTable table() {
  return {
      {"rpc_get_avatar", get_avatar},          {"rpc_security_list_keys", list_keys},
      {"rpc_security_add_key", add_key},       {"rpc_security_remove_key", remove_key},
      {"rpc_security_get_agents", get_agents}, {"rpc_security_get_trust", get_trust},
      {"rpc_security_set_trust", set_trust},
  };
}

}  // namespace ostrel::desktop::commands::security
