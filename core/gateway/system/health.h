// The health report of SystemService, made from the backends' supervision records.
#pragma once

#include <vector>

#include "ostrel/proto/messages.h"
#include "supervisor/service_records.h"

namespace ostrel::gateway::system {

// Running and Stopped count as available; a restarted backend adds a warning, an unavailable one
// makes the report not ok.
gitclient::v1::HealthInfo health_report(const std::vector<supervisor::ServiceState>& services, bool telemetry_enabled);

}  // namespace ostrel::gateway::system
