/*
 * Maps the two search command names to their handlers, which both answer from a server stream.
 */
#include "commands/search/table.h"

#include "commands/search/search_commands.h"

namespace ostrel::desktop::commands::search {

CommandTable table() {
  return {
      {"rpc_search_global", search_global},
      {"rpc_indexer_get_snapshot", indexer_get_snapshot},
  };
}

}  // namespace ostrel::desktop::commands::search
