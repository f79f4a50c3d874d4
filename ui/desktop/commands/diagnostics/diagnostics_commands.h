// The settings page's system commands: the gateway's health, the telemetry preference, and the
// local diagnostic bundle of sanitised files.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

#include "commands/dispatcher.h"
#include "ostrel/common/error.h"

namespace ostrel::desktop::commands::diagnostics {

// "ostrel-diagnostics-{milliseconds since the epoch}-{pid}"; an error before the epoch.
Result<std::string> diagnostics_export_folder_name(std::chrono::system_clock::time_point time, pid_t pid);

// The commands' handlers, listed in the folder's table.
void get_health(AppState& app, CommandRequest req);
void set_telemetry(AppState& app, CommandRequest req);
void export_diagnostics(AppState& app, CommandRequest req);

}  // namespace ostrel::desktop::commands::diagnostics
