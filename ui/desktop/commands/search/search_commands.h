// Global search and the indexer's snapshot: each reads a server stream to its end while holding
// its client's lock and answers everything the stream brought, or the status that ended it.
#pragma once

#include <optional>

#include "commands/dispatcher.h"
#include "commands/search/records.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands::search {

// One hit as the page lists it; nothing for a message that carries no result.
std::optional<SearchResultPayload> map_search_result(const gitclient::v1::SearchResult& result);

IndexerSnapshotPayload map_indexer_snapshot(const gitclient::v1::IndexerSnapshot& snapshot);

// rpc_search_global and rpc_indexer_get_snapshot.
// The commands' handlers, listed in the folder's table.
void search_global(AppState& app, CommandRequest req);
void indexer_get_snapshot(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::search
