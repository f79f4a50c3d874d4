/*
 * Reads and saves a repository's ignore and attributes files through the git service. Reading
 * turns the reply into JSON with map_repo_hygiene_payload, and saving sends both contents in one
 * request and answers null.
 */
#include "commands/repo/hygiene_commands.h"

#include "commands/answer.h"
#include "commands/record.h"
#include "commands/repo/records.h"

namespace ostrel::desktop::commands::repo {
namespace v1 = ::gitclient::v1;

namespace {

// An unset message field reads as a default instance, so the file itself cannot show whether it
// was sent; the caller passes the has_ result along.
RepoHygieneFilePayload file_payload(bool present, const v1::RepoHygieneFile& f) {
  if (!present) return {};
  return {f.exists(), f.path(), f.content(), {f.suggested_lines().begin(), f.suggested_lines().end()}};
}

}  // namespace

void get_hygiene(AppState& app, CommandRequest req) {
  answer_repo_unary(req, *app.clients.repository, &v1::RepositoryService::Stub::GetRepoHygiene,
                    map_repo_hygiene_payload);
}

void save_hygiene(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  // Both contents are read as plain text arguments, not optional ones, as one request saves the
  // two files together.
  OSTREL_READ_ARG(gitignore, args.text("gitignoreContent"), req);
  OSTREL_READ_ARG(gitattributes, args.text("gitattributesContent"), req);
  v1::SaveRepoHygieneRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // The contents are moved out, so the arguments must not be read after this point.
  request.set_gitignore_content(std::move(*gitignore));
  request.set_gitattributes_content(std::move(*gitattributes));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::SaveRepoHygiene, request,
               [](const v1::SaveRepoHygieneResponse&) { return Json(nullptr); });
}

// Both file entries are present in the object even when the reply has neither; each then shows
// exists as false, with empty texts and no suggested lines.
Json map_repo_hygiene_payload(const v1::GetRepoHygieneResponse& r) {
  Json out = Json::object();
  out["gitignore"] = to_json(file_payload(r.has_gitignore(), r.gitignore()));
  out["gitattributes"] = to_json(file_payload(r.has_gitattributes(), r.gitattributes()));
  out["lfs_available"] = r.lfs_available();
  out["lfs_initialized"] = r.lfs_initialized();
  out["remote_likely_supports_lfs"] = r.remote_likely_supports_lfs();
  // Created as an array up front, so a reply without stacks gives [] and the interface can loop
  // over it unchecked.
  Json stacks = Json::array();
  for (const auto& s : r.detected_stacks()) stacks.push_back(s);
  out["detected_stacks"] = std::move(stacks);
  return out;
}

}  // namespace ostrel::desktop::commands::repo
