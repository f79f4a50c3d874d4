/*
 * Pairs the names of the AI commands with their handlers from ai_relays.h, giving the list by
 * which a name leads to its function.
 */
#include "commands/ai/table.h"

#include "commands/ai/ai_relays.h"

namespace ostrel::desktop::commands::ai {

CommandTable table() {
  // A handler declared in ai_relays.h needs its own row here to be in the table.
  return {
      {"rpc_ai_explain_code", explain_code},
      {"rpc_ai_generate_resolution", generate_resolution},
      {"rpc_ai_set_config", set_config},
      {"rpc_ai_test_connection", test_connection},
      {"rpc_ai_get_auth_status", get_auth_status},
      {"rpc_ai_logout_auth", logout_auth},
      {"rpc_ai_start_browser_auth", start_browser_auth},
      {"rpc_ai_generate_commit_message", generate_commit_message},
      {"rpc_ai_get_config", get_config},
      {"rpc_ai_list_models", list_models},
  };
}

}  // namespace ostrel::desktop::commands::ai
