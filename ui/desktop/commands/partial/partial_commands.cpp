/*
 * Configures partial clone through the git service and separately reads and saves the interface's
 * own settings for it. The two sides are independent here: configuring saves no settings, and
 * saving sends nothing to the service.
 */
#include "commands/partial/partial_commands.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "commands/settings_files.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::partial {
namespace v1 = ::gitclient::v1;

void configure_partial(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(remote, args.optional_text("remote"), req);
  OSTREL_READ_ARG(filter, args.text("filter"), req);
  OSTREL_READ_ARG(fetch_now, args.optional_boolean("fetchNow"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before configuring partial clone."));
  // The filter has no default, unlike the remote and the fetch flag, so a blank one ends the
  // command here.
  if (is_blank(*filter)) return req.responder.fail(invalid_argument_failure("Filter is required (e.g., blob:none)."));
  v1::PartialConfigureRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // With only repoId and a filter of blob:none, the request names "origin" and fetches nothing
  // right away.
  request.set_remote(remote->value_or("origin"));
  request.set_filter(*filter);
  request.set_fetch_now(fetch_now->value_or(false));
  answer_progress(req.responder, *app.clients.partial_clone, &v1::PartialCloneService::Stub::Configure, request);
}

void get_partial_config(AppState&, CommandRequest req) { answer_repo_record(req, read_partial_config); }

void save_partial_config(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // The record is read under the rules kept for this settings file, looked up by the type's name.
  OSTREL_READ_ARG(config, args.record<PartialUiConfig>("config", settings_file_rules("PartialUiConfig")), req);
  if (is_blank(*repo_id)) return req.responder.fail(invalid_argument_failure("Repository is required"));
  // The null success below is sent only once the settings are stored; a failed write becomes the
  // reply instead.
  if (auto r = persist_partial_config(*repo_id, *config); !r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands::partial
