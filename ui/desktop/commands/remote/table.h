// The commands of this folder: name -> handler.
#pragma once

#include "commands/dispatcher.h"

namespace ostrel::desktop::commands::remote {

CommandTable table();

}  // namespace ostrel::desktop::commands::remote
