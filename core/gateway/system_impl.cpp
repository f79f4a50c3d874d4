/*
 * Builds the health report and answers the system calls from deps_. Each handler does its work
 * before it fills the reply, and the ones that change something end in progress(), which marks the
 * operation as done and numbers it. Their early returns leave the reply unfilled and the counter
 * untouched. That counter is atomic because gRPC may run handlers on several threads at once.
 */
#include "system_impl.h"

#include <git2.h>

#include "log.h"
#include "text.h"

namespace ostrel::gateway {

gitclient::v1::HealthInfo health_report(const std::vector<ServiceState>& services, bool telemetry_enabled) {
  gitclient::v1::HealthInfo info;
  info.set_ok(true);
  for (const ServiceState& s : services) {
    // Stopped counts as available, so a backend that is not running at the moment does not turn
    // the report bad.
    bool available = s.status == ServiceStatus::Running || s.status == ServiceStatus::Stopped;
    if (available) {
      if (s.restarts > 0) info.add_warnings(s.name + " restarted " + std::to_string(s.restarts) + " time(s)");
    } else {
      info.set_ok(false);
      // The last error is optional; without one the warning ends after "unavailable".
      info.add_warnings(s.last_error ? s.name + " unavailable: " + *s.last_error : s.name + " unavailable");
    }
  }
  info.set_telemetry_enabled(telemetry_enabled);
  return info;
}

grpc::Status SystemSvc::Version(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::VersionInfo* out) {
  int major = 0, minor = 0, rev = 0;
  git_libgit2_version(&major, &minor, &rev);
  out->set_version("0.1.0");
  out->set_build("");
  out->set_protocol("v1");
  out->set_libgit2_version(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(rev));
  return grpc::Status::OK;
}

grpc::Status SystemSvc::Health(grpc::ServerContext*, const gitclient::v1::Empty*, gitclient::v1::HealthInfo* out) {
  // Works on a snapshot, so the loop in health_report() runs over a list of its own.
  auto records = deps_.supervisor.snapshot();
  *out = health_report(records, deps_.telemetry.enabled());
  return grpc::Status::OK;
}

grpc::Status SystemSvc::SetTelemetry(grpc::ServerContext*, const gitclient::v1::TelemetryRequest* req,
                                     gitclient::v1::OperationProgress* out) {
  // A returned text means failure here and an empty optional means success, so the condition is
  // true on the error path.
  if (auto failure = deps_.telemetry.set_enabled(req->enabled()))
    return grpc::Status(grpc::StatusCode::INTERNAL, "failed to persist telemetry preference: " + *failure);
  logger(kLogSystem)->info("Telemetry preference applied enabled={}", req->enabled());
  progress(out, req->enabled() ? "telemetry-enabled" : "telemetry-disabled");
  return grpc::Status::OK;
}

grpc::Status SystemSvc::RefreshForgeAdapters(grpc::ServerContext*, const gitclient::v1::Empty*,
                                             gitclient::v1::OperationProgress* out) {
  // Checked first because an empty std::function throws when it is called.
  if (!deps_.refresh_forge_adapters)
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "forge adapters are not available");
  deps_.refresh_forge_adapters();
  progress(out, "forge-adapters-refreshed");
  return grpc::Status::OK;
}

grpc::Status SystemSvc::SyncRepoRemotes(grpc::ServerContext*, const gitclient::v1::SyncRepoRemotesRequest* req,
                                        gitclient::v1::OperationProgress* out) {
  std::vector<gitclient::v1::RepoRemoteDescriptor> remotes(req->remotes().begin(), req->remotes().end());
  // The list is stored under the trimmed id, so " a " and "a" name the same entry.
  deps_.repo_remotes->sync(trim_unicode(req->repo_id()), std::move(remotes));
  progress(out, "repo-remotes-synced");
  return grpc::Status::OK;
}

void SystemSvc::progress(gitclient::v1::OperationProgress* out, const char* phase) {
  out->set_done(true);
  // Adding 1 to the old value makes the sequence start at 1.
  out->set_seq(progress_seq_.fetch_add(1) + 1);
  out->set_phase(phase);
  out->set_percent(100);
}

}  // namespace ostrel::gateway
