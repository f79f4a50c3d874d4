/*
 * Turns the stash commands into calls on the repository service. Listing maps the reply to a JSON
 * array, while the actions share StashActionResponse and go through answer_stash_action, which
 * looks for failure in two places: the call itself and the success flag inside the reply. Apply,
 * pop and drop differ only in the stub method, so indexed_action takes it as a template argument;
 * create and branch build their own requests.
 */
#include "commands/stash/stash_commands.h"

#include "commands/answer.h"

namespace ostrel::desktop::commands::stash {
namespace v1 = ::gitclient::v1;

namespace {

// Sends a stash action and answers null, or the failure the reply or the call carries.
template <class Req>
void answer_stash_action(AppState& app, CommandRequest& req,
                         grpc::Status (v1::RepositoryService::Stub::*method)(grpc::ClientContext*, const Req&,
                                                                             v1::StashActionResponse*),
                         const Req& request) {
  // The result holds either a call failure or a reply. The failure is tested first because
  // std::get would throw if no reply were there, and null is answered only when the reply itself
  // reports success too.
  auto r = unary_call(*app.clients.repository, method, request);
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  if (auto failed = stash_reply_failure(std::get<v1::StashActionResponse>(r)))
    return req.responder.fail(std::move(*failed));
  req.responder.ok(nullptr);
}

// The methods given here take the same request and reply types, which is what lets one body serve
// them; a method with another request type would not compile.
template <auto Method>
void indexed_action(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(index, args.u32("index"), req);
  v1::StashActionRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_index(*index);
  answer_stash_action(app, req, Method, r);
}

}  // namespace

void list_stashes(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::ListStashes,
                    [](const v1::ListStashesResponse& reply) {
                      // Starts as an array, so a repository without stashes answers an empty list
                      // rather than null.
                      Json out = Json::array();
                      for (const auto& s : reply.stashes()) {
                        Json e = Json::object();
                        e["id"] = s.id();
                        e["message"] = s.message();
                        out.push_back(std::move(e));
                      }
                      return out;
                    });
}

void create(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(message, args.optional_text("message"), req);
  OSTREL_READ_ARG(untracked, args.optional_boolean("includeUntracked"), req);
  v1::CreateStashRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // Both options may be left out: the service then gets empty text as the message and false for
  // the untracked files.
  r.set_message(message->value_or(""));
  r.set_include_untracked(untracked->value_or(false));
  answer_stash_action(app, req, &v1::RepositoryService::Stub::CreateStash, r);
}

void branch(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(index, args.u32("index"), req);
  // Unlike the message in create, the name has no default, so a request without it ends here,
  // before the service is called.
  OSTREL_READ_ARG(name, args.text("name"), req);
  v1::BranchFromStashRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_index(*index);
  r.set_name(*name);
  answer_stash_action(app, req, &v1::RepositoryService::Stub::BranchFromStash, r);
}

// With success false, the message "index gone" becomes the failure's text, and an empty message
// becomes "Stash action failed". A message that comes with success true is ignored.
std::optional<Failure> stash_reply_failure(const v1::StashActionResponse& reply) {
  if (reply.success()) return std::nullopt;
  return failure_of(ErrorCode::kUnknown,
                    reply.message().empty() ? std::string("Stash action failed") : reply.message());
}

void apply_stash(AppState& app, CommandRequest req) {
  indexed_action<&v1::RepositoryService::Stub::ApplyStash>(app, std::move(req));
}

void pop_stash(AppState& app, CommandRequest req) {
  indexed_action<&v1::RepositoryService::Stub::PopStash>(app, std::move(req));
}

void drop_stash(AppState& app, CommandRequest req) {
  indexed_action<&v1::RepositoryService::Stub::DropStash>(app, std::move(req));
}

}  // namespace ostrel::desktop::commands::stash
