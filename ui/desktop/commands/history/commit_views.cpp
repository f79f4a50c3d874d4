/*
 * Answers three read-only history commands from the repository service. Each handler reads its
 * arguments first, builds a request with defaults for what was left out, makes the call and turns
 * the reply into JSON. The reflog and the distribution take one call through answer_unary, while
 * the commit details may take several, because a long message comes in parts that are joined
 * before commit_details_payload builds the answer.
 */
#include "commands/history/commit_views.h"

#include <algorithm>

#include "commands/answer.h"
#include "commands/history/records.h"
#include "commands/record.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::history {
namespace v1 = ::gitclient::v1;

namespace {

// Used only when the page leaves the limit out or sends null; a given limit, 0 included, is sent
// unchanged.
constexpr std::uint32_t kReflogLimit = 12;

}  // namespace

void commit_details(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(sha, args.text("commitSha"), req);
  OSTREL_READ_ARG(base, args.optional_text("baseCommitSha"), req);
  OSTREL_READ_ARG(files_offset, args.optional_u32("filesOffset"), req);
  OSTREL_READ_ARG(files_limit, args.optional_u32("filesLimit"), req);
  v1::GetCommitDetailsRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.set_commit_sha(*sha);
  // Options left out are sent as an empty base and as 0 for the file offset and limit, the same as
  // if the page had sent those values.
  request.set_base_commit_sha(base->value_or(""));
  request.set_files_offset(files_offset->value_or(0));
  request.set_files_limit(files_limit->value_or(0));
  auto first = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::GetCommitDetails, request);
  if (auto* f = std::get_if<CallFailure>(&first)) return req.responder.fail(failure_of(*f));
  auto reply = std::get<v1::CommitDetailsResponse>(std::move(first));
  // The service sends a long message in parts; the page gets it whole.
  std::string message = reply.message();
  // The first reply supplies everything but the rest of the message: files, author and totals of
  // later parts are not used.
  bool more = reply.message_truncated();
  while (more) {
    v1::GetCommitDetailsRequest rest = request;
    // The offset is the number of bytes gathered so far. With 4000 bytes in the first reply, the
    // second call asks from 4000, and if that brings 1500 more, a third would ask from 5500.
    rest.set_message_offset(message.size());
    // The files of this reply are dropped, so one is asked for instead of repeating the page's
    // whole window with every part.
    rest.set_files_limit(1);
    auto part = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::GetCommitDetails, rest);
    // A part that fails fails the whole command, so the page never gets a message cut short by an
    // error.
    if (auto* f = std::get_if<CallFailure>(&part)) return req.responder.fail(failure_of(*f));
    const auto& next = std::get<v1::CommitDetailsResponse>(part);
    // An empty part leaves the offset where it was, so going on would send the same request again
    // without end. The message gathered so far is used.
    if (next.message().empty()) break;
    message += next.message();
    more = next.message_truncated();
  }
  reply.set_message(std::move(message));
  req.responder.ok(commit_details_payload(*sha, reply));
}

void list_reflog(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(ref_name, args.optional_text("refName"), req);
  OSTREL_READ_ARG(limit, args.optional_u32("limit"), req);
  v1::ListReflogRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  // Only an absent or null refName becomes HEAD; an empty text from the page is sent as it is.
  request.set_ref_name(ref_name->value_or("HEAD"));
  request.set_limit(limit->value_or(kReflogLimit));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::ListReflog, request,
               [](const v1::ListReflogResponse& r) {
                 std::vector<ReflogEntryPayload> out;
                 for (const auto& e : r.entries())
                   out.push_back({e.index(), e.ref_name(), e.old_commit(), e.new_commit(), e.message(), e.author(),
                                  e.timestamp()});
                 return to_json_array(out);
               });
}

void commit_distribution(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  v1::GetCommitDistributionRequest request;
  request.mutable_repo_id()->set_value(*repo_id);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::GetCommitDistribution, request,
               [](const v1::GetCommitDistributionResponse& r) {
                 std::vector<CommitDistributionBucketPayload> out;
                 for (const auto& b : r.buckets()) out.push_back({b.timestamp(), b.count()});
                 return to_json_array(out);
               });
}

// Takes the number of the service's change kind. A value without a case, such as 0, 2 or one added
// later, reads as "modified" and is not an error.
std::string file_change_status_label(std::int32_t change) {
  switch (change) {
    case 1: return "added";
    case 3: return "deleted";
    case 4: return "renamed";
    default: return "modified";
  }
}

Json commit_details_payload(const std::string& sha, const v1::CommitDetailsResponse& reply) {
  std::vector<FileChangePayload> files;
  // Paths arrive as raw bytes that need not be UTF-8, which JSON text must be, hence lossy_utf8. A
  // file without a path is still listed, with an empty one. The old path is set whenever the
  // service sends a non-empty one, whatever the change kind.
  for (const auto& f : reply.files_changed())
    files.push_back(
        {f.has_path() ? lossy_utf8(f.path().raw()) : std::string(),
         file_change_status_label(static_cast<std::int32_t>(f.change())), f.additions(), f.deletions(), f.binary(),
         f.has_from_path() && !f.from_path().raw().empty() ? std::optional<std::string>(lossy_utf8(f.from_path().raw()))
                                                           : std::nullopt});
  Json out = Json::object();
  out["sha"] = sha;
  out["message"] = reply.message();
  out["author"] = reply.author();
  out["committer"] = reply.committer();
  out["timestamp"] = reply.timestamp();
  // The total that follows is never below the number of files listed here: a files_total of 0 with
  // 3 files gives 3.
  out["files"] = to_json_array(files);
  // Every file the commit changed; "files" holds the window asked for.
  out["filesTotal"] = std::max<std::uint32_t>(reply.files_total(), static_cast<std::uint32_t>(files.size()));
  return out;
}

}  // namespace ostrel::desktop::commands::history
