/*
 * Checks the page's maintenance arguments and hands the run to the git service, whose progress
 * answers the request; the status is instead read from a record, without the service.
 */
#include "commands/maintenance/maintenance_commands.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "commands/settings_files.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::maintenance {
namespace v1 = ::gitclient::v1;

void run_maintenance(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(gc, args.optional_boolean("gc"), req);
  OSTREL_READ_ARG(repack, args.optional_boolean("repack"), req);
  OSTREL_READ_ARG(commit_graph, args.optional_boolean("commitGraph"), req);
  OSTREL_READ_ARG(bloom, args.optional_boolean("bloomFilters"), req);
  // Checked before the request is built, so a blank id never reaches the service.
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before running maintenance."));
  v1::MaintenanceRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // Only gc is on by default: a call with just repoId asks for gc alone, and gc must be sent as
  // false to skip it.
  request.set_gc(gc->value_or(true));
  request.set_repack(repack->value_or(false));
  request.set_commit_graph(commit_graph->value_or(false));
  request.set_bloom_filters(bloom->value_or(false));
  answer_progress(req.responder, *app.clients.maintenance, &v1::MaintenanceService::Stub::Run, request);
}

void maintenance_status(AppState&, CommandRequest req) { answer_repo_record(req, read_maintenance_status); }

}  // namespace ostrel::desktop::commands::maintenance
