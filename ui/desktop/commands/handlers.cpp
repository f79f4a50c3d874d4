/*
 * Joins the command tables of the folders into one list and hands it to the dispatcher. The list
 * is built on the first call of command_table and kept until the program ends, so later calls
 * return the same object. install_handlers walks it and passes on each name with its handler as
 * they stand, so keeping names unique is up to the folders' tables.
 */
#include "commands/handlers.h"

#include "commands/agents/table.h"
#include "commands/ai/table.h"
#include "commands/clone/table.h"
#include "commands/commit/table.h"
#include "commands/config/table.h"
#include "commands/conflicts/table.h"
#include "commands/credentials/table.h"
#include "commands/diagnostics/table.h"
#include "commands/diff/table.h"
#include "commands/forge/table.h"
#include "commands/history/table.h"
#include "commands/hooks/table.h"
#include "commands/maintenance/table.h"
#include "commands/partial/table.h"
#include "commands/policy/table.h"
#include "commands/refs/table.h"
#include "commands/remote/table.h"
#include "commands/repo/table.h"
#include "commands/rewrite/table.h"
#include "commands/search/table.h"
#include "commands/security/table.h"
#include "commands/sparse/table.h"
#include "commands/staging/table.h"
#include "commands/stash/table.h"
#include "commands/status/table.h"
#include "commands/submodule/table.h"
#include "commands/sync/table.h"
#include "commands/tree/table.h"
#include "commands/worktree/table.h"

namespace ostrel::desktop::commands {

const CommandTable& command_table() {
  // The lambda runs once; callers that arrive during the first call wait for it, and the reference
  // they get stays valid.
  static const CommandTable all = [] {
    CommandTable out;
    // A new folder needs its include above and its entry here, or its commands are not installed.
    // Each table() call returns a fresh table by value that lives as long as its inner loop, so
    // the commands can be moved out of it.
    for (auto* table : {&agents::table,    &ai::table,          &clone::table,       &commit::table,  &config::table,
                        &conflicts::table, &credentials::table, &diagnostics::table, &diff::table,    &forge::table,
                        &history::table,   &hooks::table,       &maintenance::table, &partial::table, &policy::table,
                        &refs::table,      &remote::table,      &repo::table,        &rewrite::table, &search::table,
                        &security::table,  &sparse::table,      &staging::table,     &stash::table,   &status::table,
                        &submodule::table, &sync::table,        &tree::table,        &worktree::table})
      for (Command& c : table()) out.push_back(std::move(c));
    return out;
  }();
  return all;
}

void install_handlers(Dispatcher& dispatcher) {
  for (const Command& c : command_table()) dispatcher.add(c.name, c.handler);
}

}  // namespace ostrel::desktop::commands
