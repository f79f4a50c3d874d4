/*
 * Answers the submodule commands by copying the page's arguments into a request and making one
 * unary call on the repository client. The three commands that act on an existing path share one
 * template, which takes the service method as a parameter; add has its own request because it also
 * needs a URL. No state is kept here between calls.
 */
#include "commands/submodule/submodule_commands.h"

#include "commands/answer.h"

namespace ostrel::desktop::commands::submodule {
namespace v1 = ::gitclient::v1;

namespace {

// Writes the same keys in the same order as SubmodulePayload::fields(), so a change to one belongs
// in the other.
Json submodule_json(const v1::Submodule& s) {
  Json out = Json::object();
  out["name"] = s.name();
  out["path"] = s.path();
  out["url"] = s.url();
  out["head_oid"] = s.head_oid();
  out["is_dirty"] = s.is_dirty();
  return out;
}

// The changing commands answer null on success; the content of the SyncResponse is dropped.
Json null_reply(const v1::SyncResponse&) { return nullptr; }

// Update takes no "force": it always sends false.
template <auto Method, bool TakesForce>
void path_action(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  bool force = false;
  // Decided at compile time: for update the argument is not read at all, so a "force" sent by the
  // page has no effect. For the others a missing one counts as false.
  if constexpr (TakesForce) {
    OSTREL_READ_ARG(f, args.optional_boolean("force"), req);
    force = f->value_or(false);
  }
  v1::SubmodulePathRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_path(*path);
  r.set_force(force);
  answer_unary(req.responder, *app.clients.repository, Method, r, null_reply);
}

}  // namespace

void list(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::ListSubmodules,
                    [](const v1::ListSubmodulesResponse& reply) {
                      Json out = Json::array();
                      for (const auto& s : reply.submodules()) out.push_back(submodule_json(s));
                      return out;
                    });
}

void add(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(url, args.text("url"), req);
  OSTREL_READ_ARG(path, args.text("path"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  v1::AddSubmoduleRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_url(*url);
  r.set_path(*path);
  r.set_force(force->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::AddSubmodule, r, null_reply);
}

void submodule_update(AppState& app, CommandRequest req) {
  path_action<&v1::RepositoryService::Stub::UpdateSubmodule, false>(app, std::move(req));
}

void submodule_deinit(AppState& app, CommandRequest req) {
  path_action<&v1::RepositoryService::Stub::DeinitSubmodule, true>(app, std::move(req));
}

void submodule_remove(AppState& app, CommandRequest req) {
  path_action<&v1::RepositoryService::Stub::RemoveSubmodule, true>(app, std::move(req));
}

}  // namespace ostrel::desktop::commands::submodule
