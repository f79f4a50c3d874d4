/*
 * Folds the supervision records and the telemetry flag into one health reply in a single pass,
 * adding warnings in the order of the records.
 */
#include "system/health.h"

namespace ostrel::gateway::system {

gitclient::v1::HealthInfo health_report(const std::vector<supervisor::ServiceState>& services, bool telemetry_enabled) {
  using supervisor::ServiceStatus;
  gitclient::v1::HealthInfo info;
  info.set_ok(true);
  for (const supervisor::ServiceState& s : services) {
    bool available = s.status == ServiceStatus::Running || s.status == ServiceStatus::Stopped;
    if (available) {
      if (s.restarts > 0) info.add_warnings(s.name + " restarted " + std::to_string(s.restarts) + " time(s)");
    } else {
      // No branch sets ok back to true, so one unavailable service decides the answer; an empty
      // list stays ok.
      info.set_ok(false);
      info.add_warnings(s.last_error ? s.name + " unavailable: " + *s.last_error : s.name + " unavailable");
    }
  }
  info.set_telemetry_enabled(telemetry_enabled);
  return info;
}

}  // namespace ostrel::gateway::system
