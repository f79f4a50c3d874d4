/*
 * Maps the one tree command name to its handler, tree_list.
 */
#include "commands/tree/table.h"

#include "commands/tree/tree_list.h"

namespace ostrel::desktop::commands::tree {

CommandTable table() { return {{"rpc_get_tree_list", tree_list}}; }

}  // namespace ostrel::desktop::commands::tree
