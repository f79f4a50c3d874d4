/*
 * Opens history streams and hands their entries to the page in two ways. subscribe_history leaves
 * the stream to a background task and answers once it is open, while fetch_page reads the stream
 * to its end and answers with all entries at once. Both read the same arguments and differ in the
 * default limit. The running task and its key are shared state in app.subs, changed here under two
 * locks.
 */
#include "commands/history/history_commands.h"

#include "commands/answer.h"
#include "commands/resubscribe.h"
#include "commands/streams.h"

namespace ostrel::desktop::commands::history {
namespace v1 = ::gitclient::v1;

namespace {

constexpr std::uint32_t kSubscriptionLimit = 100;
constexpr std::uint32_t kPageLimit = 50;

// The arguments common to both commands. The optionals stay unset when left out, so that each
// command can apply its own default limit.
struct HistoryArgs {
  std::string repo_id;
  std::optional<std::uint32_t> limit;
  std::optional<std::string> page_token;
  std::optional<std::string> revision;

  v1::HistoryRequest request(std::uint32_t default_limit) const {
    v1::HistoryRequest r;
    r.mutable_repo_id()->set_value(repo_id);
    r.set_limit(limit.value_or(default_limit));
    r.set_page_token(page_token.value_or(""));
    r.set_revision(revision.value_or(""));
    return r;
  }
};

// Stops at the first bad argument, in the order repoId, limit, pageToken, revision, and returns
// that one's error. The request is only read, since subscribe_history still needs its name and
// arguments afterwards.
Result<HistoryArgs> read_history_args(const CommandRequest& req) {
  Args args(req.args, req.name);
  HistoryArgs out;
  auto repo_id = args.text("repoId");
  if (!repo_id) return repo_id.error();
  out.repo_id = *repo_id;
  auto limit = args.optional_u32("limit");
  if (!limit) return limit.error();
  out.limit = *limit;
  auto token = args.optional_text("pageToken");
  if (!token) return token.error();
  out.page_token = *token;
  auto revision = args.optional_text("revision");
  if (!revision) return revision.error();
  out.revision = *revision;
  return out;
}

}  // namespace

void subscribe_history(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(a, read_history_args(req), req);
  // Both locks are held to the end, opening the stream included, so two subscriptions cannot
  // replace each other halfway. Other code that needs both must take them in this order, or the
  // two can deadlock.
  std::lock_guard task_lock(app.subs.history_task_mu);
  std::lock_guard key_lock(app.subs.history_key_mu);
  std::string key = history_subscription_key(a->repo_id, a->limit, a->page_token, a->revision);
  // A finished task does not count, so asking again for the same target after its stream ended
  // opens a new one.
  if (app.subs.history_key == key && app.subs.history_task && !app.subs.history_task->finished())
    return req.responder.ok(nullptr);
  // The old task and key are dropped before the new stream is opened. If opening fails, neither is
  // set, and the next request for the same target tries again instead of being taken for a running
  // one.
  if (auto old = std::exchange(app.subs.history_task, std::nullopt); old && !old->finished()) old->abort();
  app.subs.history_key.reset();
  auto r = open_stream(*app.clients.repository, &v1::RepositoryService::Stub::GetHistoryBatches,
                       a->request(kSubscriptionLimit));
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // OpenStream can only be moved, as it holds unique_ptrs; the shared_ptr lets the lambda be
  // copied all the same. The task moves the stream out, so its body can run only once. It also
  // refers to app, which must outlive it.
  auto stream =
      std::make_shared<OpenStream<v1::HistoryEntryBatch>>(std::move(std::get<OpenStream<v1::HistoryEntryBatch>>(r)));
  app.subs.history_task = app.streams->spawn([&app, stream](std::stop_token stop) {
    GrpcSource<v1::HistoryEntryBatch> source(std::move(*stream), stop);
    HistoryBatchEntries entries(source);
    run_history_stream(app, entries);
  });
  app.subs.history_key = std::move(key);
  remember_subscription(app, req.name, req.args);
  req.responder.ok(nullptr);
}

void fetch_page(AppState& app, CommandRequest req) {
  OSTREL_READ_ARG(a, read_history_args(req), req);
  auto r =
      open_stream(*app.clients.repository, &v1::RepositoryService::Stub::GetHistoryBatches, a->request(kPageLimit));
  if (auto* f = std::get_if<CallFailure>(&r)) return req.responder.fail(failure_of(*f));
  // The client's lock is already released: the stream is read without holding up other calls.
  GrpcSource<v1::HistoryEntryBatch> source(std::move(std::get<OpenStream<v1::HistoryEntryBatch>>(r)),
                                           std::stop_token{});
  // The list's text is written as the entries come, once: the records of map_history_entry.
  std::string list = "[";
  v1::HistoryEntryBatch batch;
  while (source.next(batch)) {
    for (const auto& entry : batch.entries()) {
      // The text is just "[" until the first entry is in, so a size above 1 means a comma is due.
      // With no entries the answer is "[]".
      if (list.size() > 1) list += ',';
      append_history_entry_text(list, entry);
    }
  }
  list += ']';
  // The loop ends both at the end of the stream and on a failure; only the final status tells the
  // two apart.
  CallFailure end = source.finish();
  if (!end.status.ok()) return req.responder.fail(failure_of(end));  // a partial page is never answered
  req.responder.ok(JsonText{std::move(list)});
}

// Defaults are filled in before joining, so no limit and a limit of 100 give the same key and
// share one stream. This default must stay the one subscribe_history passes to request. Empty
// parts keep their separators, so "x" as page token and "x" as revision give different keys.
std::string history_subscription_key(const std::string& repo_id, std::optional<std::uint32_t> limit,
                                     const std::optional<std::string>& page_token,
                                     const std::optional<std::string>& revision) {
  std::string key = repo_id;
  // Added as a char, because the literal "\0" would be taken for an empty string and add nothing.
  key += '\0';
  key += std::to_string(limit.value_or(kSubscriptionLimit));
  key += '\0';
  key += page_token.value_or("");
  key += '\0';
  key += revision.value_or("");
  return key;
}

}  // namespace ostrel::desktop::commands::history
