/*
 * Pairs each sparse-checkout command name with its handler, so a request that names one of them
 * can be routed to the function that answers it.
 */
#include "commands/sparse/table.h"

#include "commands/sparse/sparse_commands.h"

namespace ostrel::desktop::commands::sparse {

CommandTable table() {
  return {
      {"rpc_sparse_get_profile", get_sparse_profile},     {"rpc_sparse_set_profile", set_sparse_profile},
      {"rpc_sparse_list_profiles", list_sparse_profiles}, {"rpc_sparse_profiles_load", load_saved_profiles},
      {"rpc_sparse_profiles_save", save_profile},         {"rpc_sparse_profiles_delete", delete_profile},
  };
}

}  // namespace ostrel::desktop::commands::sparse
