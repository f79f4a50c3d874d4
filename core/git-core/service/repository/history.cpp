// History pages, the history fingerprint and metadata, and the reflog.
#include <spdlog/spdlog.h>

#include <chrono>
#include <functional>

#include "service/repository_service.h"
#include "context/request_checks.h"
#include "ostrel/common/rpc/status.h"
#include "history/branch_index.h"
#include "history/commit_files.h"
#include "history/metadata.h"
#include "history/listing_index.h"
#include "history/page.h"
#include "base/libgit2.h"
#include "history/reflog.h"
#include "history/walks.h"
#include "repo/registry.h"
#include "base/text.h"
#include "ostrel/common/text.h"
#include "ostrel/base/utf8.h"

namespace ostrel::git_core::service {

using namespace gitclient::v1;

namespace {

// A batch goes out at this many entries, or sooner when the next entry would take it past this
// many bytes: a page of 1,000 crosses in ten messages, and long subjects never bring one near the
// message size limit.
constexpr int kBatchEntries = 100;
constexpr std::size_t kBatchBytes = 256 * 1024;

// A page token that no page ever handed out: one of the continuation forms that does not read
// as one. Any other token names the revision a listing starts at.
bool malformed_history_token(std::string_view token) {
  if (token.starts_with(history::kHistoryWalkPrefix)) return !history::parse_walk_token(token);
  if (token.starts_with(history::kHistoryAtPrefix)) return !history::parse_page_place(token);
  if (token.starts_with(history::kHistorySkipPrefix)) return !history::build_history_log_args(1, token, "");
  return false;
}

// The code of a failed listing that named a revision git could not read: the caller's mistake
// (NOT_FOUND for a name that exists nowhere, INVALID_ARGUMENT for a text that is no revision),
// found only once git has failed. Anything else keeps its code.
grpc::StatusCode failed_listing_code(git_repository* repo, const HistoryRequest& req, grpc::StatusCode code) {
  std::string revision = req.revision();
  if (!req.page_token().empty() && !req.page_token().starts_with(history::kHistoryWalkPrefix) &&
      !req.page_token().starts_with(history::kHistoryAtPrefix) &&
      !req.page_token().starts_with(history::kHistorySkipPrefix))
    revision = req.page_token();
  if (code != grpc::StatusCode::INTERNAL || revision.empty() || revision == "ALL" || revision.starts_with("ts:"))
    return code;
  git_revspec spec{};
  int rc = git_revparse(&spec, repo, revision.c_str());
  git_object_free(spec.from);
  git_object_free(spec.to);
  git_error_clear();
  return rc == 0 ? code : revision_failure_code(rc, code);
}

// One page of history for `send`, which takes each entry in order and answers false once the
// receiver has gone (cancelled or no longer reading); the checks, the logs and the statuses are
// those of GetHistory. The git of a listing's order this page starts waits for `held` to go.
grpc::Status serve_history(ServiceContext& ctx, const HistoryRequest& req,
                           const std::function<bool(HistoryEntry&&)>& send, history::HeldOrder* held = nullptr) {
  if (!req.has_repo_id()) return {grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required"};
  spdlog::info("get_history called for repo_id: {}, limit: {}", req.repo_id().value(), req.limit());
  RepoRef ref;
  if (auto st = resolve_repo(ctx, req, kSessionRepoTexts, &ref); !st.ok()) return st;
  auto started = std::chrono::steady_clock::now();
  Libgit2Error err;
  auto repo = open_repository(ref.path, &err);
  if (!repo) return git_status(git_failure("GIT.REPO.OPEN_FAILED", ref.path.string(), err));
  if (malformed_history_token(req.page_token())) return {grpc::StatusCode::INVALID_ARGUMENT, "Git log failed"};
  uint32_t page_size = history::history_page_size(req.limit());
  // A page at a place reads its labels from the index; any other page labels its own rows while
  // the index is out of date, and never waits for it to be built (stream_history_entries).
  if (req.page_token().starts_with(history::kHistoryAtPrefix)) {
    if (int rc = history::BranchSequencer::ensure_current(ctx, repo->get(), ref.id); rc < 0)
      return git_status(git_failure("GIT.REPO.HISTORY_FAILED", ref.path.string(), last_libgit2_error(rc)));
  }
  bool sending = true;
  std::size_t sent = 0;
  auto st = history::stream_history_entries(
      ctx, repo->get(), ref.id, page_size, req.page_token(), req.revision(),
      [&](HistoryEntry&& e) {
        ++sent;
        if (sending && !send(std::move(e))) {
          spdlog::warn("Failed to send history entry, receiver dropped");
          sending = false;
        }
      },
      held);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  spdlog::info("collect_history_entries took {}ms", ms.count());
  if (!st) {
    grpc::Status failed = git_status(st.error());
    if (sent > 0) return failed;
    return {failed_listing_code(repo->get(), req, failed.error_code()), failed.error_message()};
  }
  spdlog::info("Streamed all history entries");
  return grpc::Status::OK;
}

}  // namespace

grpc::Status RepositoryServiceImpl::GetHistory(Ctx* rpc_ctx, const HistoryRequest* req,
                                               grpc::ServerWriter<HistoryEntry>* writer) {
  return serve_history(ctx_, *req, [&](HistoryEntry&& e) { return !rpc_ctx->IsCancelled() && writer->Write(e); });
}

grpc::Status RepositoryServiceImpl::GetHistoryBatches(Ctx* rpc_ctx, const HistoryRequest* req,
                                                      grpc::ServerWriter<HistoryEntryBatch>* writer) {
  // The page's last entry is known by its number: its batch waits for the call's end and travels
  // with the status in one write (a page of one batch then costs one exchange with the transport,
  // not two).
  const uint32_t page_size = history::history_page_size(req->limit());
  uint32_t entries = 0;
  HistoryEntryBatch batch;
  std::size_t bytes = 0;
  bool open = true;
  // The listing's order is read once the page's last batch is out, not while it is made and sent.
  history::HeldOrder held;
  auto flush = [&](bool last) {
    if (batch.entries_size() == 0) return open;
    // The call is looked at once a batch, not once an entry: each look takes the call's lock,
    // which cost more than making the entry.
    open = open && !rpc_ctx->IsCancelled();
    if (open && last) {
      writer->WriteLast(batch, grpc::WriteOptions());  // its outcome is the call's, known to the client
    } else if (open) {
      open = writer->Write(batch);
    }
    batch.clear_entries();
    bytes = 0;
    return open;
  };
  grpc::Status st = serve_history(
      ctx_, *req,
      [&](HistoryEntry&& e) {
        // An entry that would carry the batch past its bytes goes in the next one: a long one travels
        // alone, as GetHistory would send it, never joined to others beyond the message limit.
        std::size_t size = e.ByteSizeLong();
        if (bytes + size > kBatchBytes && !flush(false)) return false;
        bytes += size;
        *batch.add_entries() = std::move(e);
        if (++entries == page_size) return open;
        return batch.entries_size() < kBatchEntries && bytes < kBatchBytes ? open : flush(false);
      },
      &held);
  // Entries read before a failure still go out ahead of it, as GetHistory sends them.
  flush(true);
  return st;
}

grpc::Status RepositoryServiceImpl::GetHistoryFingerprint(Ctx*, const GetHistoryFingerprintRequest* req,
                                                          GetHistoryFingerprintResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kFoundRepoTexts, &ref); !st.ok()) return st;
  auto fp = history::history_fingerprint(ctx_, ref.id, ref.path);
  if (!fp) return git_status(fp.error());
  resp->set_fingerprint(*fp);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetCommitDistribution(Ctx*, const GetCommitDistributionRequest* req,
                                                          GetCommitDistributionResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kTreeRepoTexts, &ref); !st.ok()) return st;
  auto meta = history::load_history_metadata(ctx_, ref.id, ref.path);
  if (!meta) return git_status(meta.error());
  for (const auto& [day, count] : meta->day_buckets) {
    auto* b = resp->add_buckets();
    b->set_timestamp(day);
    b->set_count(count);
  }
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::GetCommitDetails(Ctx*, const GetCommitDetailsRequest* req,
                                                     CommitDetailsResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  // libgit2 would read a revision cut at a NUL: the details of another commit.
  if (req->commit_sha().find('\0') != std::string::npos || req->base_commit_sha().find('\0') != std::string::npos)
    return {grpc::StatusCode::INVALID_ARGUMENT, "revision must not contain a NUL byte"};
  std::optional<std::string> base;
  if (!is_blank(req->base_commit_sha())) base = req->base_commit_sha();
  // A huge commit's files cross in windows: the reply stays under the 4 MiB a stock client
  // accepts, with room for the message and names beside the files.
  constexpr std::size_t kReplyFileBytes = 3u << 20;
  constexpr std::size_t kReplyMessageBytes = 512u << 10;
  history::FileWindow window;
  window.offset = req->files_offset();
  window.limit = req->files_limit();
  window.max_bytes = kReplyFileBytes;
  Libgit2Error err;
  auto details = history::collect_commit_details(ctx_, ref.path, req->commit_sha(), base, &err, window);
  if (!details) {
    grpc::Status failed = git_status(git_failure("GIT.COMMIT.DETAILS_FAILED", ref.path.string(), err));
    // A revision that names nothing, or no commit, is the caller's.
    return {revision_failure_code(err.code, failed.error_code()), failed.error_message()};
  }
  // A message of any length crosses in parts that leave the files their room: the reply's part
  // begins at the offset asked for (moved back to the start of a character it falls inside).
  const std::string_view message = details->message;
  if (req->message_offset() > message.size())
    return {grpc::StatusCode::INVALID_ARGUMENT, "message_offset is past the end of the message"};
  std::size_t from = static_cast<std::size_t>(req->message_offset());
  while (from > 0 && from < message.size() && (static_cast<unsigned char>(message[from]) & 0xC0) == 0x80) --from;
  const std::string_view part = utf8_prefix(message.substr(from), kReplyMessageBytes);
  resp->set_message(std::string(part));
  resp->set_message_bytes(message.size());
  resp->set_message_truncated(from + part.size() < message.size());
  resp->set_author(details->author);
  resp->set_committer(details->committer);
  resp->set_timestamp(details->timestamp);
  resp->set_files_total(static_cast<std::uint32_t>(details->files_total));
  for (auto& f : details->files) *resp->add_files_changed() = std::move(f);
  return grpc::Status::OK;
}

grpc::Status RepositoryServiceImpl::ListReflog(Ctx*, const ListReflogRequest* req, ListReflogResponse* resp) {
  RepoRef ref;
  if (auto st = resolve_repo(ctx_, *req, kSessionRepoTexts, &ref); !st.ok()) return st;
  if (auto refused = refuse_ref_name(req->ref_name())) return *refused;
  uint32_t limit = req->limit() == 0 ? 12 : req->limit();
  Libgit2Error err;
  auto repo = open_repository(ref.path, &err);
  if (!repo) return git_status(git_failure("GIT.REPO.OPEN_FAILED", ref.path.string(), err));
  std::vector<ReflogEntry> entries;
  if (int rc = history::collect_reflog(repo->get(), req->ref_name(), limit, entries); rc < 0)
    return git_status(git_failure("GIT.REPO.LIST_REFLOG_FAILED", ref.path.string(), last_libgit2_error(rc)));
  for (auto& e : entries) *resp->add_entries() = std::move(e);
  return grpc::Status::OK;
}

}  // namespace ostrel::git_core::service
