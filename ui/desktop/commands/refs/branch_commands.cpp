/*
 * Answers the page's branch and tag commands: each handler reads its arguments, fills a protobuf
 * request and calls the repository service. Handlers that change something answer null on success,
 * while the detail and tag lists shape their entries with the map functions at the end. The full
 * lists follow the service's page tokens and answer once with everything gathered;
 * list_branch_page makes one call and gives the token to its caller as a cursor. Nothing is kept
 * here between commands, so each request carries its own repository id.
 */
#include "commands/refs/branch_commands.h"

#include <algorithm>

#include "commands/answer.h"
#include "ostrel/common/text.h"
#include "ostrel/git/ref_names.h"

namespace ostrel::desktop::commands::refs {
namespace v1 = ::gitclient::v1;

namespace {

// Sent when the page leaves `scope` out; a scope the page does give is passed on as it is.
constexpr std::int32_t kBothScopes = 3;
// The most details one page of the page command answers.
constexpr std::int32_t kPageLimit = 1000;

// Turns a protobuf string, where empty stands for unset, into an optional, so that records can
// tell a missing value from a text.
std::optional<std::string> nonempty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The two branch lists share their request; `add` appends what it reads of each page to the
// answer. The git service answers a long listing in pages, each under a channel's message limit;
// the list is every page in order.
template <class Add>
void list_branches_with(AppState& app, CommandRequest& req, Add add) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(scope_arg, args.optional_value<std::int32_t>("scope"), req);
  std::int32_t scope = scope_arg->value_or(kBothScopes);
  // With no repository open the answer is an empty list, not a failure, and the service isn't
  // called.
  if (is_blank(*repo_id)) return req.responder.ok(Json::array());
  v1::ListBranchesRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_scope(static_cast<v1::BranchScope>(scope));
  Json out = Json::array();
  // The body runs before the token is tested because the first request goes out with an empty
  // token, which is also what ends the loop. With replies carrying the tokens "a", "b" and "",
  // three calls are made: the first without a token, then with "a", then with "b".
  do {
    auto reply = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::ListBranches, r);
    // A failure on a later page drops what was gathered so far: the page gets the whole list or an
    // error, never a part that looks complete.
    if (auto* f = std::get_if<CallFailure>(&reply)) return req.responder.fail(failure_of(*f));
    const auto& page = std::get<v1::ListBranchesResponse>(reply);
    add(page, out);
    // Only the token changes between calls; repository and scope stay in `r`, so each page
    // continues the same listing.
    r.set_page_token(page.next_page_token());
  } while (!r.page_token().empty());
  req.responder.ok(std::move(out));
}

// The local checks the three branch changes share: the repository, then the name(s), before any
// lock or call.
std::optional<std::string> blank_check(const std::string& repo_id, const char* repo_message,
                                       std::initializer_list<const std::string*> names, const char* name_message) {
  // The repository comes first, so with both the repository and a name blank the page is told
  // about the repository.
  if (is_blank(repo_id)) return repo_message;
  for (const std::string* n : names)
    if (is_blank(*n)) return name_message;
  // Nothing returned means the checks passed; a text is the message to fail with.
  return std::nullopt;
}

// Makes an owned string, since the trim result is a view type that the request setters' callers
// would otherwise have to convert each time.
std::string trimmed(const std::string& text) { return std::string(trim_unicode_white_space(text)); }

}  // namespace

// Answers the plain names, one string per branch, from the reply's `branches` field; the detail
// records of the same reply are ignored.
void list_branches(AppState& app, CommandRequest req) {
  list_branches_with(app, req, [](const v1::ListBranchesResponse& reply, Json& out) {
    for (const auto& b : reply.branches()) out.push_back(b.value());
  });
}

// Uses the same request as list_branches but reads the reply's `details`. Entries without a name
// are skipped, so the answer can be shorter than what the service sent.
void list_branch_details(AppState& app, CommandRequest req) {
  list_branches_with(app, req, [](const v1::ListBranchesResponse& reply, Json& out) {
    for (const auto& d : reply.details())
      if (auto p = map_branch_details(d)) out.push_back(to_json(*p));
  });
}

// Unlike the full lists this makes a single call. The caller passes `next_cursor` back as `cursor`
// to get the following page, and has to repeat the same scope and query itself, as neither is
// remembered here.
void list_branch_page(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(scope_arg, args.optional_value<std::int32_t>("scope"), req);
  OSTREL_READ_ARG(query, args.optional_text("query"), req);
  OSTREL_READ_ARG(cursor, args.optional_text("cursor"), req);
  OSTREL_READ_ARG(limit, args.optional_value<std::int32_t>("limit"), req);
  // Has the same three keys as a real answer, so the page reads both alike.
  const Json empty{{"branches", Json::array()}, {"next_cursor", nullptr}, {"total", 0}};
  if (is_blank(*repo_id)) return req.responder.ok(empty);
  v1::ListBranchesRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_scope(static_cast<v1::BranchScope>(scope_arg->value_or(kBothScopes)));
  // A missing query and one of only white space both become the empty text.
  r.set_query(std::string(trim_unicode_white_space(query->value_or(""))));
  r.set_page_token(cursor->value_or(""));
  // The clamp comes before the cast, so a negative number can't wrap to a huge unsigned one. A
  // missing limit gives 1000, 5000 gives 1000, and 0 or -5 gives 1.
  r.set_limit(static_cast<std::uint32_t>(std::clamp(limit->value_or(kPageLimit), 1, kPageLimit)));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::ListBranches, r,
               [](const v1::ListBranchesResponse& reply) {
                 Json branches = Json::array();
                 for (const auto& d : reply.details())
                   if (auto p = map_branch_details(d)) branches.push_back(to_json(*p));
                 // An empty token becomes null, which tells the page that this was the last one.
                 // `total` is the service's own count, not the length of `branches`.
                 return Json{
                     {"branches", std::move(branches)},
                     {"next_cursor", reply.next_page_token().empty() ? Json(nullptr) : Json(reply.next_page_token())},
                     {"total", reply.total()}};
               });
}

// Checks the repository, then a blank name, then the name's form, and stops at the first that
// fails, so a name refused here never reaches the service.
void create_branch(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(start, args.optional_text("startPoint"), req);
  if (is_blank(*repo_id))
    return req.responder.fail(invalid_argument_failure("A repository must be open before creating branches."));
  if (is_blank(*name)) return req.responder.fail(invalid_argument_failure("Branch name is required"));
  // Judges the trimmed name because that is the one sent below: " topic " is checked and created
  // as "topic".
  if (auto refusal = git::refuse_branch_name(trim_unicode_white_space(*name)))
    return req.responder.fail(invalid_argument_failure(*refusal));
  v1::CreateBranchRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(std::string(trim_unicode_white_space(*name)));
  // A missing start point goes out as empty text, which leaves the choice of start to the service.
  r.set_start_point(std::string(trim_unicode_white_space(start->value_or(""))));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::CreateBranch, r,
               [](const v1::CreateBranchResponse&) { return Json(nullptr); });
}

// The repository id isn't checked for blank here, unlike in the branch lists; the service decides
// on it.
void list_tags(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  v1::ListTagsRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  // Every page in order, as the branch lists read theirs.
  Json out = Json::array();
  do {
    auto reply = unary_call(*app.clients.repository, &v1::RepositoryService::Stub::ListTags, r);
    if (auto* f = std::get_if<CallFailure>(&reply)) return req.responder.fail(failure_of(*f));
    const auto& page = std::get<v1::ListTagsResponse>(reply);
    // Chosen anew for each page: the detailed records win, and the bare names are used only when a
    // page has no details. Adding both would list a tag twice.
    if (page.details_size() > 0) {
      for (const auto& t : page.details()) out.push_back(to_json(map_tag_info(t)));
    } else {
      for (const auto& t : page.tags()) out.push_back(to_json(map_tag_name(t.value())));
    }
    r.set_page_token(page.next_page_token());
  } while (!r.page_token().empty());
  req.responder.ok(std::move(out));
}

// The name goes out exactly as given, without the trimming that the branch commands do.
void delete_tag(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  v1::DeleteTagRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::DeleteTag, r,
               [](const v1::DeleteTagResponse&) { return Json(nullptr); });
}

void rename_branch(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(new_name, args.text("newName"), req);
  // The pointers refer to the argument values above, which outlive the call, so no names are
  // copied for the check. Either name being blank gives the same message.
  if (auto e = blank_check(*repo_id, "A repository must be open before renaming branches.", {&*name, &*new_name},
                           "Both the current and new branch names are required."))
    return req.responder.fail(invalid_argument_failure(*e));
  v1::RenameBranchRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(trimmed(*name));
  r.set_new_name(trimmed(*new_name));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::RenameBranch, r,
               [](const v1::RenameBranchResponse&) { return Json(nullptr); });
}

// The blank check runs before the request is built; a blank name is answered here and not sent on.
void delete_branch(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(force, args.optional_boolean("force"), req);
  if (auto e = blank_check(*repo_id, "A repository must be open before deleting branches.", {&*name},
                           "Branch name is required"))
    return req.responder.fail(invalid_argument_failure(*e));
  v1::DeleteBranchRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(trimmed(*name));
  // A deletion is forced only when the page asks for it.
  r.set_force(force->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::DeleteBranch, r,
               [](const v1::DeleteBranchResponse&) { return Json(nullptr); });
}

// `upstream` and `unset` are both optional and sent side by side; no check here requires one of
// them or rules out giving both.
void set_branch_upstream(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(upstream, args.optional_text("upstream"), req);
  OSTREL_READ_ARG(unset, args.optional_boolean("unset"), req);
  if (auto e = blank_check(*repo_id, "A repository must be open before changing branch tracking.", {&*name},
                           "Branch name is required"))
    return req.responder.fail(invalid_argument_failure(*e));
  v1::SetBranchUpstreamRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(trimmed(*name));
  // Absent and blank upstreams both arrive as empty text, so the service can't tell them apart.
  r.set_upstream(trimmed(upstream->value_or("")));
  r.set_unset(unset->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::SetBranchUpstream, r,
               [](const v1::SetBranchUpstreamResponse&) { return Json(nullptr); });
}

// Relays the options without local checks. `force` is read as a required argument, while the other
// three switches are optional and off when left out.
void checkout(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(target, args.text("target"), req);
  OSTREL_READ_ARG(force, args.boolean("force"), req);
  OSTREL_READ_ARG(create, args.optional_boolean("createBranch"), req);
  OSTREL_READ_ARG(auto_stash, args.optional_boolean("autoStash"), req);
  OSTREL_READ_ARG(hooks, args.optional_boolean("enableHooks"), req);
  v1::CheckoutRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_target(*target);
  r.set_force(*force);
  r.set_create_branch(create->value_or(false));
  r.set_auto_stash(auto_stash->value_or(false));
  r.set_enable_hooks(hooks->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::Checkout, r,
               [](const v1::CheckoutResponse&) { return Json(nullptr); });
}

// Name, target and message are passed on untrimmed, so the spacing of a message is kept. A missing
// target or message becomes empty text.
void create_tag(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(name, args.text("name"), req);
  OSTREL_READ_ARG(target, args.optional_text("target"), req);
  OSTREL_READ_ARG(message, args.optional_text("message"), req);
  OSTREL_READ_ARG(sign, args.optional_boolean("signed"), req);
  v1::CreateTagRequest r;
  r.mutable_repo_id()->set_value(*repo_id);
  r.set_name(*name);
  r.set_target(target->value_or(""));
  r.set_message(message->value_or(""));
  r.set_signed_(sign->value_or(false));
  answer_unary(req.responder, *app.clients.repository, &v1::RepositoryService::Stub::CreateTag, r,
               [](const v1::CreateTagResponse&) { return Json(nullptr); });
}

// Shared by the full detail list and the page command, so a change here shows in both.
std::optional<BranchDetailsPayload> map_branch_details(const v1::BranchInfo& info) {
  if (!info.has_name()) return std::nullopt;
  BranchDetailsPayload p;
  p.full_ref = info.name().value();
  // The service's short name is preferred; only when it is empty is one derived from the full ref.
  p.short_name = info.short_name().empty() ? branch_short_name(p.full_ref) : info.short_name();
  // These two are messages with presence, so an unset one leaves the optional empty and isn't
  // mistaken for a ref with an empty name.
  if (info.has_upstream()) p.upstream_ref = info.upstream().value();
  if (info.has_counterpart()) p.counterpart_ref = info.counterpart().value();
  p.relation = branch_relation_label(info.relation());
  p.is_active = info.is_head();
  p.is_active_upstream = info.is_active_upstream();
  // Either sign is enough: "refs/remotes/origin/main" counts as remote even when the service's
  // flag is false.
  p.is_remote = info.is_remote() || p.full_ref.starts_with("refs/remotes/");
  p.ahead = info.ahead();
  p.behind = info.behind();
  for (const auto& t : info.tracked_by()) p.tracked_by.push_back(t.value());
  return p;
}

// Empty texts in the reply become absent values, while `target_is_commit` is always set here, even
// when false.
TagEntryPayload map_tag_info(const v1::TagInfo& info) {
  TagEntryPayload p;
  p.name = info.name();
  // A missing full ref is built from the name: "v1.0" gives "refs/tags/v1.0".
  p.full_ref = info.full_ref().empty() ? "refs/tags/" + info.name() : info.full_ref();
  p.target = nonempty(info.target());
  p.kind = tag_kind_label(info.kind());
  p.annotation = nonempty(info.annotation());
  p.target_object_type = nonempty(info.target_object_type());
  p.target_is_commit = info.target_is_commit();
  return p;
}

// Used when only the name is known. The other fields keep their defaults, so the kind reads
// "lightweight" and `target_is_commit` stays absent, meaning not known rather than false.
TagEntryPayload map_tag_name(const std::string& name) {
  TagEntryPayload p;
  p.name = name;
  p.full_ref = "refs/tags/" + name;
  return p;
}

}  // namespace ostrel::desktop::commands::refs
