// The commands of this folder: name -> handler.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::tree {

CommandTable table();

}  // namespace ostrel::desktop::commands::tree
