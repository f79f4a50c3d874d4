#include "commands/sparse/sparse_commands.h"

#include "commands/answer.h"
#include "commands/progress_answer.h"
#include "commands/settings_files.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::sparse {
namespace v1 = ::gitclient::v1;

void get_sparse_profile(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  if (is_blank(*repo_id)) {
    Json o = Json::object();
    o["patterns"] = Json::array();
    o["cone"] = true;
    return req.responder.ok(std::move(o));
  }
  v1::GetSparseProfileRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.sparse, &v1::SparseService::Stub::GetProfile, request,
               [](const v1::SparseProfileResponse& r) {
                 Json o = Json::object();
                 o["patterns"] = std::vector<std::string>(r.patterns().begin(), r.patterns().end());
                 o["cone"] = r.cone();
                 return o;
               });
}

void set_sparse_profile(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(patterns, args.text_list("patterns"), req);
  OSTREL_READ_ARG(cone, args.optional_boolean("cone"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before applying sparse checkout."));
  if (patterns->empty())
    return req.responder.fail(invalid_argument_failure("At least one sparse pattern is required."));
  v1::SetSparseProfileRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  for (const auto& p : *patterns) request.add_patterns(p);
  request.set_cone(cone->value_or(true));
  answer_progress(req.responder, *app.clients.sparse, &v1::SparseService::Stub::SetProfile, request);
}

void list_sparse_profiles(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  if (is_blank(*repo_id)) {
    Json o = Json::object();
    o["profiles"] = Json::array();
    return req.responder.ok(std::move(o));
  }
  v1::ListProfilesRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.sparse, &v1::SparseService::Stub::ListProfiles, request,
               [](const v1::ListProfilesResponse& r) {
                 Json o = Json::object();
                 o["profiles"] = std::vector<std::string>(r.profile_names().begin(), r.profile_names().end());
                 return o;
               });
}

void load_saved_profiles(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  Json o = Json::object();
  o["profiles"] = Json::array();
  if (is_blank(*repo_id)) return req.responder.ok(std::move(o));
  auto profiles = read_ui_sparse_profiles(*repo_id);
  if (!profiles) return req.responder.fail(failure_of(profiles.error()));
  for (const auto& p : *profiles) o["profiles"].push_back(to_json(p));
  req.responder.ok(std::move(o));
}

void save_profile(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(include, args.text_list("include"), req);
  OSTREL_READ_ARG(exclude, args.text_list("exclude"), req);
  OSTREL_READ_ARG(cone, args.boolean("cone"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("Open a repository before saving profiles."));
  if (is_blank(*name)) return req.responder.fail(invalid_argument_failure("Profile name is required."));
  UiSparseProfilePayload profile{std::string(trim_unicode_white_space(*name)), *include, *exclude, *cone};
  if (auto r = persist_ui_sparse_profile(*repo_id, profile); !r) return req.responder.fail(failure_of(r.error()));
  req.responder.ok(nullptr);
}

void delete_profile(AppState&, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  if (is_blank(*repo_id) || is_blank(*name)) return req.responder.ok(nullptr);
  if (auto r = delete_ui_sparse_profile(*repo_id, trim_unicode_white_space(*name)); !r)
    return req.responder.fail(failure_of(r.error()));
  req.responder.ok(nullptr);
}

}  // namespace ostrel::desktop::commands::sparse
