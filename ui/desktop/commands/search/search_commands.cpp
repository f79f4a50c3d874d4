#include "commands/search/search_commands.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "commands/answer.h"
#include "commands/repo_path.h"
#include "ostrel/common/text.h"

namespace ostrel::desktop::commands::search {
namespace v1 = ::gitclient::v1;

namespace {

constexpr std::uint32_t kSearchLimit = 50;

// The indexer keeps a snapshot stream open after the listing to send later batches, which come
// at most every 750 ms. Once a snapshot arrived, a pause this long means the listing is complete:
// the command ends the call itself instead of holding the indexer client for as long as the
// indexer keeps the stream open.
constexpr std::chrono::milliseconds kSnapshotQuietEnd{500};

// Cancels a call when, after the first message it was told of, no other came for `quiet`.
class QuietCutoff {
 public:
  QuietCutoff(grpc::ClientContext& ctx, std::optional<std::chrono::milliseconds> quiet) {
    if (!quiet) return;
    watcher_ = std::jthread([this, &ctx, quiet = *quiet](std::stop_token stop) {
      std::unique_lock lock(mu_);
      while (!stop.stop_requested()) {
        if (last_ && std::chrono::steady_clock::now() - *last_ >= quiet) {
          fired_ = true;
          ctx.TryCancel();
          return;
        }
        cv_.wait_for(lock, stop, std::chrono::milliseconds(20), [] { return false; });
      }
    });
  }
  ~QuietCutoff() { stop(); }
  void message() {
    std::lock_guard lock(mu_);
    last_ = std::chrono::steady_clock::now();
  }
  // Stops watching; true when the watcher cancelled the call.
  bool stop() {
    if (watcher_.joinable()) {
      watcher_.request_stop();
      watcher_.join();
    }
    std::lock_guard lock(mu_);
    return fired_;
  }

 private:
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::optional<std::chrono::steady_clock::time_point> last_;
  bool fired_ = false;
  std::jthread watcher_;
};

// What one stream brought before it ended, and how it ended.
template <class Msg>
struct StreamEnd {
  std::optional<CallFailure> failure;  // set when the stream did not end with OK
  std::size_t received = 0;            // messages read before the end
};

// Opens a server stream and hands every message to `each`, holding the client's one line; the
// line is left only after `after` ran (the snapshot's complete event is part of the call), so two
// streams never interleave their events.
// `each` answers whether the message starts the quiet watch (when `quiet` is given).
template <class Service, class Req, class Msg, class Each, class After>
StreamEnd<Msg> read_locked(AppClient<Service>& client,
                           std::unique_ptr<grpc::ClientReader<Msg>> (Service::Stub::*method)(grpc::ClientContext*,
                                                                                             const Req&),
                           const Req& request, std::optional<std::chrono::milliseconds> quiet, Each&& each,
                           After&& after) {
  StreamEnd<Msg> end;
  client.call(CallOrder{false, {}}, [&](typename Service::Stub& stub) {
    if (!wait_channel_ready(*client.channel())) {
      end.failure = not_ready_failure("transport error");
      return 0;
    }
    grpc::ClientContext ctx;
    wire::clear_receive_failure();
    QuietCutoff cutoff(ctx, quiet);
    auto reader = (stub.*method)(&ctx, request);
    Msg msg;
    bool watching = false;
    while (reader->Read(&msg)) {
      ++end.received;
      watching = each(msg) || watching;
      if (watching) cutoff.message();
    }
    bool cut = cutoff.stop();
    grpc::Status st = reader->Finish();
    if (auto decode = wire::take_receive_failure()) st = *decode;
    if (cut && st.error_code() == grpc::StatusCode::CANCELLED) st = grpc::Status::OK;  // our own end
    if (!st.ok()) end.failure = CallFailure{st, call_metadata(ctx)};
    after(end);
    return 0;
  });
  return end;
}

}  // namespace

void search_global(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(query, args.text("query"), req);
  if (is_blank(*query)) return req.responder.ok(Json::array());
  v1::SearchRequest request;
  if (!is_blank(*repo_id)) request.mutable_repo_id()->set_value(*repo_id);
  request.set_query(*query);
  request.set_limit(kSearchLimit);
  Json hits = Json::array();
  auto end = read_locked(
      *app.clients.search, &v1::SearchService::Stub::GlobalSearch, request, std::nullopt,
      [&](const v1::SearchResult& r) {
        if (auto hit = map_search_result(r)) hits.push_back(to_json(*hit));
        return false;
      },
      [](const auto&) {});
  // A stream that broke off answers its status: a partial hit list would read as the whole one.
  if (end.failure) return req.responder.fail(failure_of(*end.failure));
  req.responder.ok(std::move(hits));
}

void indexer_get_snapshot(AppState& app, CommandRequest req) {
  Args args(req.args, req.name);
  OSTREL_READ_ARG(repo_id, args.text("repoId"), req);
  OSTREL_READ_ARG(path_hint, args.optional_text("pathHint"), req);
  std::string hint;
  if (*path_hint && !is_blank(**path_hint)) {
    hint = **path_hint;
  } else if (auto registered = repo_path_from_registry(*repo_id)) {
    hint = *registered;
  }
  v1::IndexerSnapshotRequest request;
  request.set_repo_id(*repo_id);
  request.set_path_hint(hint);

  IndexerSnapshotPayload merged;
  merged.repo_id = *repo_id;
  bool any_snapshot = false;
  auto emit = [&](std::string_view name, const Json& payload) {
    if (app.events) (void)app.events->emit(name, payload);  // an event that cannot be sent is dropped
  };
  auto end = read_locked(
      *app.clients.indexer, &v1::IndexerService::Stub::GetSnapshot, request, kSnapshotQuietEnd,
      [&](const v1::IndexerSnapshotResponse& r) {
        if (!r.has_snapshot()) return false;
        IndexerSnapshotPayload chunk = map_indexer_snapshot(r.snapshot());
        emit("indexer:snapshot:chunk", to_json(chunk));
        merged.repo_id = chunk.repo_id;
        if (chunk.generated_at != 0) merged.generated_at = chunk.generated_at;
        merged.changes.insert(merged.changes.end(), std::make_move_iterator(chunk.changes.begin()),
                              std::make_move_iterator(chunk.changes.end()));
        any_snapshot = true;
        return true;
      },
      [&](const StreamEnd<v1::IndexerSnapshotResponse>& e) {
        // A call refused before its first message (not ready, a failing head) emits nothing;
        // every call that got a stream ends with the complete event.
        if (e.failure && e.received == 0) return;
        emit("indexer:snapshot:complete", nullptr);
      });
  // A stream that failed midway answers its status, not the chunks so far as if they were all.
  if (end.failure) return req.responder.fail(failure_of(*end.failure));
  if (!any_snapshot) return req.responder.fail(failure_of(ErrorCode::kNotFound, "No snapshot available"));
  req.responder.ok(to_json(merged));
}

std::optional<SearchResultPayload> map_search_result(const v1::SearchResult& r) {
  switch (r.result_type_case()) {
    case v1::SearchResult::kFile:
      return SearchResultPayload{"file", r.file().path(), "File", std::nullopt, "file:" + r.file().path()};
    case v1::SearchResult::kCommit:
      return SearchResultPayload{"commit", r.commit().summary(), r.commit().author(), r.commit().sha(),
                                 "commit:" + r.commit().sha()};
    case v1::SearchResult::kRef:
      if (r.ref().is_tag())
        return SearchResultPayload{"tag", r.ref().name(), "Tag", std::nullopt, "ref:" + r.ref().name()};
      return SearchResultPayload{"branch", r.ref().name(), "Branch", std::nullopt, "ref:" + r.ref().name()};
    default: return std::nullopt;
  }
}

IndexerSnapshotPayload map_indexer_snapshot(const v1::IndexerSnapshot& s) {
  IndexerSnapshotPayload out;
  out.repo_id = s.repo_id();
  out.generated_at = s.generated_at();
  out.changes.reserve(static_cast<std::size_t>(s.changes_size()));
  for (const auto& c : s.changes()) out.changes.push_back({c.path(), static_cast<std::int32_t>(c.kind())});
  return out;
}

}  // namespace ostrel::desktop::commands::search
