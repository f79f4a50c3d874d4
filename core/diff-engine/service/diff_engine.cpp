/*
 * Answers the two diff calls: each handler checks the request, turns the repository id into a
 * path, reads what it needs through libgit2 or the patch helper, and copies the result into the
 * reply. The line diff reports failures as a status. The semantic diff answers OK with a request
 * to fall back to text when its sources cannot be loaded or no semantic result exists, and keeps
 * error statuses for bad requests, unknown repositories and internal failures. Handlers share only
 * the counter of finished requests.
 */
#include "service/diff_engine.h"

#include <spdlog/spdlog.h>

#include "diff/semantic_engine.h"
#include "ostrel/git/handles.h"
#include "sources/file_versions.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"
#include "repo/registry.h"
#include "text/git_patch.h"
#include "text/line_diff.h"

namespace ostrel::diff_engine::service {

namespace v1 = ::gitclient::v1;

namespace {

// libgit2's own message on failure, without the class and code suffixes.
std::variant<git::RepoPtr, std::string> open_exactly(const std::filesystem::path& path) {
  git::Libgit2Error error;
  auto repo = git::open_repository(path, &error);
  // The string alternative means failure to the callers, so an empty message is replaced to leave
  // them something to report.
  if (!repo) return error.message.empty() ? std::string("unknown libgit2 error") : error.message;
  return std::move(*repo);
}

void copy_tokens(const std::vector<structural_diff::SemanticToken>& from,
                 google::protobuf::RepeatedPtrField<v1::SyntaxToken>* to) {
  for (const structural_diff::SemanticToken& t : from) {
    v1::SyntaxToken* out = to->Add();
    out->set_content(t.content);
    out->set_is_highlighted(t.is_highlighted);
    out->set_type(t.type);
  }
}

// Counts the request as finished however the handler returns.
struct CountFinished {
  std::atomic<std::uint64_t>& count;
  // Relaxed order is enough because the count publishes no other data. It rises when the handler
  // returns, before the transport is done with the reply, so a reader should not take it as proof
  // that the reply's memory is free.
  ~CountFinished() { count.fetch_add(1, std::memory_order_relaxed); }
};

}  // namespace

grpc::Status DiffEngine::GetDiff(grpc::ServerContext*, const v1::DiffRequest* request, v1::DiffResponse* reply) {
  // Stands before the first check so that rejected requests are counted too.
  CountFinished finished{finished_};
  if (!request->has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"};
  if (!request->has_path()) return {grpc::StatusCode::INVALID_ARGUMENT, "path is required"};
  const std::string& path = request->path().raw();
  // A path that is not UTF-8 is refused here, while GetSemanticDiff replaces the bad bytes and
  // goes on.
  if (!is_valid_utf8(path)) return {grpc::StatusCode::INVALID_ARGUMENT, "path.raw must be UTF-8"};

  auto resolved = repo::resolve_repo_path(request->repo_id().value());
  if (!resolved)
    return {grpc::StatusCode::NOT_FOUND, "repository not registered: " + bounded_quote(resolved.error().message)};
  const std::filesystem::path repo_path = *resolved;
  // The patch form works from the repository's path and returns before a libgit2 handle is opened.
  if (request->git_patch()) {
    // Stays empty when the request names no earlier path, which keeps "not given" apart from a
    // path that is given but blank.
    std::optional<std::string> from;
    if (request->has_from_path()) {
      if (!is_valid_utf8(request->from_path().raw()))
        return {grpc::StatusCode::INVALID_ARGUMENT, "from_path.raw must be UTF-8"};
      from = request->from_path().raw();
    }
    auto patch = text::git_patch(repo_path.string(), path, from, request->old_ref(), request->new_ref());
    if (!patch) return to_grpc_status(patch.error());
    reply->set_patch(std::move(*patch));
    return grpc::Status::OK;
  }
  auto repo = open_exactly(repo_path);
  if (auto* e = std::get_if<std::string>(&repo)) {
    return {grpc::StatusCode::INTERNAL, "failed to open repository: " + bounded_quote(*e)};
  }
  auto result = text::text_diff(std::get<git::RepoPtr>(repo).get(), repo_path.string(), path, request->old_ref(),
                                request->new_ref());
  if (!result) return to_grpc_status(result.error());
  *reply = std::move(*result);
  return grpc::Status::OK;
}

grpc::Status DiffEngine::GetSemanticDiff(grpc::ServerContext*, const v1::SemanticDiffRequest* request,
                                         v1::SemanticDiffResponse* reply) {
  CountFinished finished{finished_};
  // A missing field becomes an empty string, so one check below covers both missing and empty
  // values.
  const std::string repo_id = request->has_repo_id() ? request->repo_id().value() : "";
  const std::string path = request->has_path() ? lossy_utf8(request->path().raw()) : "";
  const std::string& old_ref = request->old_ref();
  const std::string& new_ref = request->new_ref();
  spdlog::info("Received Semantic Diff Request repo={} path={} old={} new={}", repo_id, path, old_ref, new_ref);
  if (repo_id.empty() || path.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "Missing repo_id or path"};

  auto resolved = repo::resolve_repo_path(repo_id);
  // Keeps the error code of the lookup, whereas GetDiff answers NOT_FOUND for any lookup failure.
  if (!resolved) return to_grpc_status(Error{resolved.error().code, bounded_quote(resolved.error().message)});

  // The handler thread is this server's blocking pool; a task that stops abnormally is an
  // internal failure, never a fallback.
  std::pair<std::string, std::string> sources;
  try {
    auto repo = open_exactly(*resolved);
    // Collects failures to open the repository and to load either version. Both end in the same
    // fallback reply with status OK, so the reason appears in the log and not in the reply.
    std::optional<std::string> error;
    if (auto* e = std::get_if<std::string>(&repo)) {
      error = "failed to open repository: " + *e;
    } else {
      // The byte limit passed here bounds only a working-tree read; load_semantic_sources does not
      // apply it to text from a revision or the index.
      auto loaded = sources::load_semantic_sources(std::get<git::RepoPtr>(repo).get(), old_ref, new_ref, path,
                                                   structural_diff::kByteLimit);
      if (!loaded) {
        error = loaded.error().message;
      } else {
        sources = std::move(*loaded);
      }
    }
    if (error) {
      spdlog::warn("Semantic diff source resolution failed; falling back to text diff repo={} path={} error={}",
                   repo_id, path, *error);
      reply->set_fallback_to_text(true);
      return grpc::Status::OK;
    }
  } catch (const std::exception& e) { return {grpc::StatusCode::INTERNAL, e.what()}; }

  // An allocation failure is the one exception left to a diff; its invariant failures are values.
  std::optional<structural_diff::DiffOutcome> outcome;
  try {
    outcome.emplace(structural_diff::compute_diff(path, sources.first, sources.second));
  } catch (const std::exception& e) { return {grpc::StatusCode::INTERNAL, e.what()}; }
  if (!*outcome) {
    spdlog::error("Semantic diff failed repo={} path={} error={}", repo_id, path, outcome->error().message);
    return to_grpc_status(outcome->error());
  }
  // The first star opens the local optional, the second the result, which leaves an optional list
  // of hunks. No list means fall back to text; an empty list is a valid answer with no hunks and
  // the fallback flag false.
  const std::optional<std::vector<structural_diff::SemanticHunk>>& hunks = **outcome;
  if (!hunks) {
    reply->set_fallback_to_text(true);
    return grpc::Status::OK;
  }
  reply->set_fallback_to_text(false);
  for (const structural_diff::SemanticHunk& h : *hunks) {
    v1::SemanticHunk* out = reply->add_hunks();
    out->set_header(h.header);
    for (const structural_diff::SemanticLine& l : h.lines) {
      v1::SemanticLine* line = out->add_lines();
      line->set_old_line_no(static_cast<int32_t>(l.old_line_no));
      line->set_new_line_no(static_cast<int32_t>(l.new_line_no));
      // The cast carries the number over unchanged, so both enums must give the same value to the
      // same kind of change.
      line->set_type(static_cast<v1::SemanticChangeType>(l.type));
      line->set_content(l.content);
      copy_tokens(l.tokens, line->mutable_tokens());
      line->set_old_content(l.old_content);
      copy_tokens(l.old_tokens, line->mutable_old_tokens());
    }
  }
  return grpc::Status::OK;
}

}  // namespace ostrel::diff_engine::service
