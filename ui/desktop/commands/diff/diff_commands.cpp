/*
 * Answers the two diff commands: each reads its arguments, builds a request with diff_request,
 * calls the diff service and turns the reply into JSON. diff_get has two outcomes from the same
 * GetDiff call: structured hunks or, when the patch argument is true, git's patch as text. The
 * hunk and semantic paths hand a conversion function to answer_unary, while the patch path makes
 * the call itself.
 */
#include "commands/diff/diff_commands.h"

#include "commands/answer.h"
#include "commands/diff/records.h"
#include "commands/record.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::diff {
namespace v1 = ::gitclient::v1;

namespace {

// The four fields both requests share; no text is trimmed, an absent one is sent empty.
template <class Req>
Result<Req> diff_request(const Args& args) {
  // The arguments are read in turn and the first bad one is returned, so one error is reported
  // however many are wrong.
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  auto path = args.text("path");
  if (!path) return path.error();
  auto old_sha = args.optional_text("oldSha");
  if (!old_sha) return old_sha.error();
  auto new_sha = args.optional_text("newSha");
  if (!new_sha) return new_sha.error();
  Req request;
  request.mutable_repo_id()->set_value(*repo_id);
  request.mutable_path()->set_raw(*path);
  request.mutable_path()->set_display_hint(*path);
  request.set_old_ref(old_sha->value_or(""));
  request.set_new_ref(new_sha->value_or(""));
  return request;
}

std::vector<SyntaxTokenPayload> tokens(const google::protobuf::RepeatedPtrField<v1::SyntaxToken>& list) {
  std::vector<SyntaxTokenPayload> out;
  // Filled by position, so this order must follow the members of SyntaxTokenPayload.
  for (const auto& t : list) out.push_back({t.content(), t.is_highlighted(), t.type()});
  return out;
}

}  // namespace

Json diff_payload(const v1::DiffResponse& reply) {
  std::vector<DiffHunkPayload> hunks;
  for (const auto& h : reply.hunks()) {
    DiffHunkPayload p{h.old_start(), h.old_lines(), h.new_start(), h.new_lines(), {}};
    for (const auto& op : h.ops()) p.ops.push_back({op.kind(), op.value()});
    hunks.push_back(std::move(p));
  }
  Json out = Json::object();
  out["mode"] = static_cast<std::int32_t>(reply.mode());
  out["hunks"] = to_json_array(hunks);
  return out;
}

Result<Json> patch_payload(const v1::DiffResponse& reply, const std::string& path) {
  // The page copies the patch as clipboard text; bytes that are not UTF-8 would arrive changed,
  // and a changed patch must never be copied as if it were git's.
  if (!is_valid_utf8(reply.patch())) {
    return failed_precondition("the patch of " + path +
                               " holds bytes that are not UTF-8 text and cannot be copied as text");
  }
  Json out = Json::object();
  out["patch"] = reply.patch();
  return out;
}

// fallback_to_text goes out beside the hunks without being checked against them, so the reader of
// the JSON has to look at both.
Json semantic_diff_payload(const v1::SemanticDiffResponse& reply) {
  std::vector<SemanticHunkPayload> hunks;
  for (const auto& h : reply.hunks()) {
    SemanticHunkPayload p{h.header(), {}};
    // An empty old_content is passed on as no value, so a line whose old text is empty looks the
    // same as one without old text.
    for (const auto& l : h.lines())
      p.lines.push_back({l.old_line_no(), l.new_line_no(), static_cast<std::int32_t>(l.type()), l.content(),
                         tokens(l.tokens()),
                         l.old_content().empty() ? std::nullopt : std::optional<std::string>(l.old_content()),
                         tokens(l.old_tokens())});
    hunks.push_back(std::move(p));
  }
  Json out = Json::object();
  out["fallback_to_text"] = reply.fallback_to_text();
  out["hunks"] = to_json_array(hunks);
  return out;
}

void diff_get(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(request, diff_request<v1::DiffRequest>(args), req);
  OSTREL_READ_ARG(patch, args.optional_boolean("patch"), req);
  // An absent patch flag counts as false. fromPath serves only the patch, so this path returns
  // before reading it.
  if (!patch->value_or(false)) {
    return answer_unary(req.responder, *app.clients.diff, &v1::DiffService::Stub::GetDiff, *request, diff_payload);
  }
  OSTREL_READ_ARG(from_path, args.optional_text("fromPath"), req);
  request->set_git_patch(true);
  // An empty fromPath is treated as an absent one and leaves the request field unset.
  if (from_path->has_value() && !(*from_path)->empty()) {
    request->mutable_from_path()->set_raw(**from_path);
    request->mutable_from_path()->set_display_hint(**from_path);
  }
  // patch_payload needs the path for its message and may refuse the reply, so the call and the
  // conversion are two steps here, each with its own failure to answer.
  auto reply = unary_call(*app.clients.diff, &v1::DiffService::Stub::GetDiff, *request);
  if (auto* f = std::get_if<CallFailure>(&reply)) return req.responder.fail(failure_of(*f));
  auto payload = patch_payload(std::get<v1::DiffResponse>(reply), request->path().raw());
  if (!payload) return req.responder.fail(failure_of(payload.error()));
  req.responder.ok(std::move(*payload));
}

void diff_semantic_get(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(request, diff_request<v1::SemanticDiffRequest>(args), req);
  OSTREL_READ_ARG(language, args.optional_text("language"), req);
  // An absent language is sent as an empty string.
  request->set_language(language->value_or(""));
  answer_unary(req.responder, *app.clients.diff, &v1::DiffService::Stub::GetSemanticDiff, *request,
               semantic_diff_payload);
}

}  // namespace ostrel::desktop::commands::diff
