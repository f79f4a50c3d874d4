/*
 * Pairs the status folder's command names, as the page sends them, with their handlers, which
 * share one signature; the subscription stands in the same table as the one-shot reads.
 */
#include "commands/status/table.h"

#include "commands/status/radar.h"
#include "commands/status/status_reads.h"
#include "commands/status/status_subscription.h"

namespace ostrel::desktop::commands::status {

CommandTable table() {
  return {
      {"rpc_repo_get_radar", repo_get_radar}, {"rpc_get_ahead_behind", get_ahead_behind},
      {"rpc_repo_get_status", get_status},    {"rpc_repo_get_status_summary", repo_get_status_summary},
      {"rpc_get_repo_epoch", get_repo_epoch}, {"rpc_get_history_fingerprint", get_history_fingerprint},
      {"subscribe_status", subscribe_status},
  };
}

}  // namespace ostrel::desktop::commands::status
