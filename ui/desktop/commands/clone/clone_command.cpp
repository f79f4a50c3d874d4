/*
 * Clones a repository through the git service and records what the application needs to know about
 * it. The arguments are first normalised into a request; the call then runs on the line of its
 * repository, and the same turn writes the partial-clone settings and the remotes. Results leave
 * the turn through captured variables, and the page is answered once the line is free again.
 */
#include "commands/clone/clone_command.h"

#include "commands/answer.h"
#include "commands/remotes.h"
#include "commands/record.h"
#include "commands/partial/records.h"
#include "commands/settings_files.h"
#include "ostrel/common/rpc/reply_metadata.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::desktop::commands::clone {
namespace v1 = ::gitclient::v1;

void clone_repo(AppState& app, CommandRequest req) {
  auto request = clone_request_from_args(req.args, req.name);
  if (!request) return req.responder.fail(failure_of(request.error()));
  const std::string url = request->url();
  std::vector<RemoteRefPayload> remotes;
  // A blank URL leaves the list empty, so no "origin" is remembered or answered.
  if (!is_blank(url)) remotes.push_back({"origin", {url}});

  auto& client = *app.clients.repository;
  std::optional<CallFailure> failure;
  v1::CloneResponse reply;
  std::optional<std::string> submodule_failure;
  // The target path's line stays held through the settings file and the remote tables, as for
  // open; nothing else waits for the clone.
  client.call(
      CallOrder::of<v1::RepositoryService, v1::CloneRequest, v1::CloneResponse>(*request),
      [&](v1::RepositoryService::Stub& stub) {
        // The result does not stop the call; it is kept so that call_failure can take it into
        // account.
        bool ready = wait_channel_ready(*client.channel());
        grpc::ClientContext ctx;
        // This lambda returns an int, so AppClient::call takes its plain branch and does not
        // handle receive failures. They are cleared before the call and collected after it here;
        // otherwise an unreadable reply would lose its own status.
        wire::clear_receive_failure();
        grpc::Status st = stub.CloneRepo(&ctx, *request, &reply);
        if (auto decode = wire::take_receive_failure()) st = *decode;
        if (!st.ok()) {
          failure = call_failure(std::move(st), ready, ctx);
          return 0;
        }
        const auto& trailers = ctx.GetServerTrailingMetadata();
        // The trailer's value points into ctx and need not end in a null, so it is copied by
        // length before ctx goes away.
        if (auto it = trailers.find(kSubmoduleFailureKey); it != trailers.end())
          submodule_failure = std::string(it->second.data(), it->second.size());
        // Without an id there is nothing to file the records under; the clone still succeeds and
        // repo_id is answered as null.
        if (reply.has_repo_id()) {
          const std::string& id = reply.repo_id().value();
          // The filter was trimmed when the request was built, so one of spaces alone counts as
          // none. A failed write is ignored because the clone itself is done.
          if (!request->partial_filter().empty())
            (void)persist_partial_config(id, partial::PartialUiConfig{"origin", request->partial_filter(), false});
          auto remembered = remember_repo_remotes(app.remotes, id, remotes);
          (void)sync_repo_remotes_with_gateway(app.clients, id, remembered);  // never fails the clone
        }
        return 0;
      });
  if (failure) return req.responder.fail(failure_of(*failure));
  Json out = Json::object();
  out["repo_id"] = reply.has_repo_id() ? Json(reply.repo_id().value()) : Json(nullptr);
  out["head"] = nullptr;
  out["remotes"] = to_json_array(remotes);
  // The clone is done and opens; a submodule that could not be cloned is told, with git's reason.
  out["submodule_failure"] = submodule_failure ? Json(lossy_utf8(*submodule_failure)) : Json(nullptr);
  req.responder.ok(std::move(out));
}

Result<v1::CloneRequest> clone_request_from_args(const Json& json, std::string_view command) {
  Args args(json, command);
  auto url = args.text("url");
  if (!url) return url.error();
  auto path = args.text("path");
  if (!path) return path.error();
  auto filter = args.optional_text("partialFilter");
  if (!filter) return filter.error();
  auto sparse = args.optional_boolean("sparseCheckout");
  if (!sparse) return sparse.error();
  std::vector<std::string> patterns;
  // A missing or null list means no patterns, while a present value of the wrong kind is an error.
  if (json.is_object() && json.contains("sparsePatterns") && !json.at("sparsePatterns").is_null()) {
    auto list = args.text_list("sparsePatterns");
    if (!list) return list.error();
    patterns = std::move(*list);
  }
  auto cone = args.optional_boolean("sparseCone");
  if (!cone) return cone.error();
  auto depth = args.optional_u32("shallowDepth");
  if (!depth) return depth.error();
  auto submodules = args.optional_boolean("recurseSubmodules");
  if (!submodules) return submodules.error();

  v1::CloneRequest request;
  request.set_url(*url);
  request.set_path(*path);
  request.set_partial_filter(std::string(trim_unicode_white_space(filter->value_or(""))));
  for (const auto& p : patterns) {
    std::string_view trimmed = trim_unicode_white_space(p);
    if (!trimmed.empty()) request.add_sparse_patterns(std::string(trimmed));
  }
  // Has to follow the loop, as it counts the patterns kept. With sparseCheckout false, [" src ", "
  // "] keeps "src", so the count is 1 and sparse checkout is on; [" "] keeps none and leaves it
  // off.
  request.set_sparse_checkout(sparse->value_or(false) || request.sparse_patterns_size() > 0);
  // Cone mode is on unless the page sends false, even when sparse checkout is off.
  request.set_sparse_cone(cone->value_or(true));
  request.set_depth(depth->value_or(0));
  request.set_recurse_submodules(submodules->value_or(false));
  return request;
}

}  // namespace ostrel::desktop::commands::clone
