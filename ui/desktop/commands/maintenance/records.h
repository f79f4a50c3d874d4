// The maintenance status file that git-core writes, answered as it is read: its fields, declared
// here since the struct lives in the common library.
#pragma once

#include "commands/record.h"
#include "ostrel/formats/maintenance_status.h"

namespace ostrel::desktop::commands {

using MaintenanceProgressPayload = ostrel::formats::MaintenanceProgress;
using MaintenanceStatusPayload = ostrel::formats::MaintenanceStatus;

template <>
struct Fields<MaintenanceProgressPayload> {
  static constexpr auto fields() {
    using R = MaintenanceProgressPayload;
    return std::tuple{field("task", &R::task), field("index", &R::index), field("total", &R::total),
                      field("started_at", &R::started_at)};
  }
};

template <>
struct Fields<MaintenanceStatusPayload> {
  static constexpr auto fields() {
    using R = MaintenanceStatusPayload;
    return std::tuple{field("last_run_at", &R::last_run_at), field("last_tasks", &R::last_tasks),
                      field("last_error", &R::last_error), field("in_progress", &R::in_progress)};
  }
};

}  // namespace ostrel::desktop::commands
