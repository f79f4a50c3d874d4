// The push streams: status updates turned into whole lists or differences against what the page
// last got, and history commits and proposed actions turned into events.
#pragma once

#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "commands/frame.h"
#include "commands/state.h"
#include "ostrel/proto/messages.h"

namespace ostrel::desktop::commands {

namespace v1 = ::gitclient::v1;

StatusChangePayload map_status_change_payload(const v1::FileChange& change);

ChangeSet group_status_changes_by_path(const std::vector<StatusChangePayload>& changes);

// The "status:update" payload; records the new set as the repository's cache entry. A stream
// task's first update is sent whole: the entry may be another task's, which the page replaced.
Json build_status_event_payload(StatusEventCache& cache, const std::string& repo_id, std::uint64_t seq,
                                const std::vector<StatusChangePayload>& changes, const std::string& head_ref,
                                bool whole_list = false);

// Whether a sequence number is taken after `last` (0 and 1 always are).
inline bool take_status_seq(std::uint64_t seq, std::uint64_t last) { return seq < 2 || seq > last; }

// Something that yields stream messages: true with the next one, false at the end (then
// finish() gives the status).
template <class Msg>
struct MessageSource {
  virtual ~MessageSource() = default;
  virtual bool next(Msg& out) = 0;
  virtual CallFailure finish() = 0;  // status OK at a clean end
  // True when the stream ended because its task was aborted: nothing more is reported.
  virtual bool aborted() const { return false; }
};

// An accepted gRPC stream as a source; a stop request cancels the call.
template <class Msg>
class GrpcSource : public MessageSource<Msg> {
 public:
  GrpcSource(OpenStream<Msg> stream, std::stop_token stop)
      : stream_(std::move(stream)), stop_(stop), on_stop_(stop, [ctx = stream_.context.get()] { ctx->TryCancel(); }) {}
  bool next(Msg& out) override { return stream_.reader->Read(&out); }
  CallFailure finish() override {
    grpc::Status st = stream_.reader->Finish();
    if (auto decode = wire::take_receive_failure()) st = *decode;
    CallFailure failure{st, {}};
    if (!st.ok()) failure.metadata = call_metadata(*stream_.context);
    return failure;
  }
  bool aborted() const override { return stop_.stop_requested(); }

 private:
  OpenStream<Msg> stream_;
  std::stop_token stop_;
  std::stop_callback<std::function<void()>> on_stop_;
};

// The entries of a batched history stream one by one, in the order they were sent.
class HistoryBatchEntries : public MessageSource<v1::HistoryEntry> {
 public:
  explicit HistoryBatchEntries(MessageSource<v1::HistoryEntryBatch>& batches) : batches_(batches) {}
  bool next(v1::HistoryEntry& out) override {
    while (taken_ == batch_.entries_size()) {
      if (!batches_.next(batch_)) return false;
      taken_ = 0;
    }
    out = std::move(*batch_.mutable_entries(taken_++));
    return true;
  }
  CallFailure finish() override { return batches_.finish(); }
  bool aborted() const override { return batches_.aborted(); }

 private:
  MessageSource<v1::HistoryEntryBatch>& batches_;
  v1::HistoryEntryBatch batch_;
  int taken_ = 0;
};

void run_status_stream(AppState& app, MessageSource<v1::StatusUpdate>& stream);

Json map_history_entry(const v1::HistoryEntry& entry);
// Appends the text of map_history_entry(entry), byte for byte as the answer writes it, without
// building the tree.
void append_history_entry_text(std::string& out, const v1::HistoryEntry& entry);
void run_history_stream(AppState& app, MessageSource<v1::HistoryEntry>& stream);

Json proposed_actions_payload(const v1::ProposedActionsNotification& note);
// Emits each notification, then the error of a stream that failed; true when it failed because
// the service went away (UNAVAILABLE), so that a new stream may find it started again.
bool run_proposed_actions_stream(AppState& app, MessageSource<v1::ProposedActionsNotification>& stream);

}  // namespace ostrel::desktop::commands
