/*
 * Answers the system calls inside the process from the handles in deps_. Health joins a supervisor
 * snapshot with the telemetry flag, while the calls that change something act first and then let
 * progress() fill the reply. A step that fails returns its status before progress(), so it uses up
 * no sequence number.
 */
#include "system/system_service.h"

#include <git2.h>

#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "startup/loggers.h"
#include "system/health.h"

namespace ostrel::gateway::system {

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
  *out = health_report(deps_.supervisor.snapshot(), deps_.telemetry.enabled());
  return grpc::Status::OK;
}

grpc::Status SystemSvc::SetTelemetry(grpc::ServerContext*, const gitclient::v1::TelemetryRequest* req,
                                     gitclient::v1::OperationProgress* out) {
  if (Result<> stored = deps_.telemetry.set_enabled(req->enabled()); !stored.ok()) {
    // Keeps the error's code and only puts the failed operation in front of its message.
    Error error = std::move(stored).error();
    error.message = "failed to persist telemetry preference: " + error.message;
    return to_grpc_status(error);
  }
  startup::logger(startup::kLogSystem)->info("Telemetry preference applied enabled={}", req->enabled());
  progress(out, req->enabled() ? "telemetry-enabled" : "telemetry-disabled");
  return grpc::Status::OK;
}

grpc::Status SystemSvc::RefreshForgeAdapters(grpc::ServerContext*, const gitclient::v1::Empty*,
                                             gitclient::v1::OperationProgress* out) {
  // Calling an empty std::function throws, so a missing refresh is answered as unimplemented
  // first.
  if (!deps_.refresh_forge_adapters)
    return to_grpc_status(Error{ErrorCode::kUnimplemented, "forge adapters are not available"});
  deps_.refresh_forge_adapters();
  progress(out, "forge-adapters-refreshed");
  return grpc::Status::OK;
}

grpc::Status SystemSvc::SyncRepoRemotes(grpc::ServerContext*, const gitclient::v1::SyncRepoRemotesRequest* req,
                                        gitclient::v1::OperationProgress* out) {
  std::vector<gitclient::v1::RepoRemoteDescriptor> remotes(req->remotes().begin(), req->remotes().end());
  // Trimming here makes the stored key free of outer white space, so a lookup has to use the
  // trimmed id too.
  deps_.repo_remotes->sync(std::string(trim_unicode_white_space(req->repo_id())), std::move(remotes));
  progress(out, "repo-remotes-synced");
  return grpc::Status::OK;
}

void SystemSvc::progress(gitclient::v1::OperationProgress* out, const char* phase) {
  out->set_done(true);
  // fetch_add returns the value before the addition: the first reply gets 1, and overlapping calls
  // get different numbers.
  out->set_seq(progress_seq_.fetch_add(1) + 1);
  out->set_phase(phase);
  out->set_percent(100);
}

}  // namespace ostrel::gateway::system
