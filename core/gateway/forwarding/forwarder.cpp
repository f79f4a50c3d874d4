#include "forwarding/forwarder.h"

#include <grpcpp/support/client_callback.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "forwarding/message_recode.h"
#include "ostrel/common/rpc/token.h"

namespace ostrel::gateway::forwarding {
namespace {

using grpc::ByteBuffer;
using grpc::Status;
using grpc::StatusCode;

// Entries the transport sets itself, the deadline (carried as the call's deadline) and our own
// service token, which only the gateway may present to a backend.
bool forwardable_key(std::string_view key) {
  if (key.empty() || key.front() == ':') return false;
  if (key.substr(0, 5) == "grpc-") return false;
  return key != "te" && key != "user-agent" && key != "content-type" && key != kServiceTokenHeader;
}

template <class Map, class Add>
void copy_metadata(const Map& from, Add add) {
  for (const auto& [k, v] : from) {
    std::string_view key(k.data(), k.size());
    if (forwardable_key(key)) add(std::string(key), std::string(v.data(), v.size()));
  }
}

// Counts a call from its first member's construction to its last member's destruction, so the
// count falls only once the client context has let its channel go.
class LiveToken {
 public:
  explicit LiveToken(LiveCalls& live) : live_(live) { live_.enter(); }
  ~LiveToken() { live_.leave(); }
  LiveToken(const LiveToken&) = delete;
  LiveToken& operator=(const LiveToken&) = delete;

 private:
  LiveCalls& live_;
};

// One forwarded call: the caller's side (this reactor) and the backend's side (`backend_`).
class ForwardCall final : public grpc::ServerGenericBidiReactor {
 public:
  ForwardCall(LiveCalls& live, grpc::GenericCallbackServerContext* ctx, const ForwardRoute* route)
      : live_(live), sctx_(ctx), route_(route), backend_(this) {
    if (route_ == nullptr) {
      Finish(Status(StatusCode::UNIMPLEMENTED, ""));
      return;
    }
    StartRead(&in_);
  }

  void OnReadDone(bool ok) override {
    if (!ok) {
      Finish(Status(StatusCode::INTERNAL, "No payload"));
      return;
    }
    std::unique_ptr<google::protobuf::Message> decoded;
    Status st = recode(*route_->request, in_, &request_, &decoded);
    in_.Clear();
    if (!st.ok()) {
      Finish(st);
      return;
    }
    copy_metadata(sctx_->client_metadata(), [&](std::string k, std::string v) { cctx_.AddMetadata(k, v); });
    if (sctx_->deadline() != std::chrono::system_clock::time_point::max()) cctx_.set_deadline(sctx_->deadline());
    // A call made while its backend still starts waits for it rather than failing.
    if (route_->settled != nullptr && !route_->settled->load()) cctx_.set_wait_for_ready(true);
    if (route_->read_only) {
      released_ = true;  // a read holds no line
      on_admitted(true);
      return;
    }
    // A change waits for the earlier changes of its repository; its turn may come on the lines'
    // runner. The lines outlive every call, since the server shuts down (finishing each call) before
    // the table goes away.
    line_key_ = repository_key(*decoded, route_->repository);
    route_->lines->enter(line_key_, [this](bool admitted) { on_admitted(admitted); });
  }

  void OnCancel() override {
    std::lock_guard g(mu_);
    cancelled_ = true;
    if (started_) cctx_.TryCancel();
    else if (route_ != nullptr) route_->left_unstarted->fetch_add(1);
  }

  // The backend call cannot end while a message is being written to the caller (its hold stays
  // until no further read can start), so the stream finishes only from on_backend_done.
  void OnWriteDone(bool ok) override {
    if (!route_->server_streaming) return;
    if (ok) {
      backend_.StartRead(&reply_);
    } else {
      cctx_.TryCancel();  // the caller is gone
      backend_.RemoveHold();
    }
  }

  void OnDone() override { unref(); }

 private:
  class Backend final : public grpc::ClientBidiReactor<ByteBuffer, ByteBuffer> {
   public:
    explicit Backend(ForwardCall* call) : call_(call) {}
    void OnReadInitialMetadataDone(bool ok) override { call_->on_headers(ok); }
    void OnReadDone(bool ok) override { call_->on_backend_message(ok); }
    void OnDone(const Status& s) override { call_->on_backend_done(s); }

   private:
    ForwardCall* call_;
  };

  void on_admitted(bool admitted) {
    if (!admitted) {  // the gateway is stopping
      release();
      Finish(Status(StatusCode::CANCELLED, "Cancelled"));
      return;
    }
    bool cancelled;
    {
      std::lock_guard g(mu_);
      // Word of a cancellation can come after the turn on a busy machine; a passed deadline
      // means the caller has already been answered.
      cancelled = cancelled_ || sctx_->deadline() <= std::chrono::system_clock::now();
      started_ = !cancelled;
    }
    if (cancelled) {  // the caller left while queued: nothing reaches the backend
      release();
      Finish(Status(StatusCode::CANCELLED, "Cancelled"));
      return;
    }
    refs_.fetch_add(1);
    route_->stub->PrepareBidiStreamingCall(&cctx_, route_->path, grpc::StubOptions(), &backend_);
    backend_.StartWriteLast(&request_, grpc::WriteOptions());
    // A unary reply is relayed only at the end, so its reading starts at once; a stream's reading
    // starts once its headers are in (on_headers).
    if (!route_->server_streaming) backend_.StartRead(&reply_);
    // A stream's next read is started when the caller has taken the previous message (OnWriteDone),
    // outside the backend call's own callbacks: the hold keeps that call from completing, and this
    // object from going away, until no further read can be started.
    if (route_->server_streaming) backend_.AddHold();
    backend_.StartCall();
  }

  // A stream's messages are read only from here on, so the caller's headers always go out before
  // the first relayed message.
  void on_headers(bool ok) {
    headers_ok_ = ok;
    if (!route_->server_streaming) return;
    // A stream holds its line only until its headers are in; its messages then flow without it.
    release();
    if (!ok) return backend_.RemoveHold();
    add_backend_headers();
    StartSendInitialMetadata();
    backend_.StartRead(&reply_);
  }

  void on_backend_message(bool ok) {
    if (!ok) {  // end of the reply; on_backend_done follows
      if (route_->server_streaming) backend_.RemoveHold();
      return;
    }
    if (route_->server_streaming) {
      Status st = recode(*route_->reply, reply_, &forward_);
      reply_.Clear();
      if (!st.ok()) {
        error_ = st;
        cctx_.TryCancel();
        backend_.RemoveHold();
        return;
      }
      StartWrite(&forward_);
      return;
    }
    // Unary: the first message is the reply; further ones are read and dropped.
    if (!first_reply_) first_reply_ = std::move(reply_);
    reply_.Clear();
    backend_.StartRead(&reply_);
  }

  void on_backend_done(const Status& status) {
    release();
    if (route_->server_streaming) {
      finish_stream(status);
    } else {
      finish_unary(status);
    }
    unref();
  }

  void finish_stream(const Status& backend_status) {
    add_backend_trailers();
    Finish(error_ ? *error_ : backend_status);
  }

  void finish_unary(const Status& status) {
    if (headers_ok_) add_backend_headers();
    add_backend_trailers();
    if (!status.ok()) return Finish(status);
    if (!first_reply_) return Finish(Status(StatusCode::INTERNAL, "Missing response message."));
    Status st = recode(*route_->reply, *first_reply_, &forward_);
    if (!st.ok()) return Finish(st);
    StartWriteAndFinish(&forward_, grpc::WriteOptions(), Status::OK);
  }

  void add_backend_headers() {
    copy_metadata(cctx_.GetServerInitialMetadata(),
                  [&](std::string k, std::string v) { sctx_->AddInitialMetadata(k, v); });
  }
  void add_backend_trailers() {
    copy_metadata(cctx_.GetServerTrailingMetadata(),
                  [&](std::string k, std::string v) { sctx_->AddTrailingMetadata(k, v); });
  }

  // Leaves the line exactly once.
  void release() {
    if (!released_.exchange(true)) route_->lines->leave(line_key_);
  }

  void unref() {
    if (refs_.fetch_sub(1) == 1) delete this;
  }

  LiveToken live_;  // first member: destroyed last
  grpc::GenericCallbackServerContext* sctx_;
  const ForwardRoute* route_;
  Backend backend_;
  grpc::ClientContext cctx_;
  ByteBuffer in_, request_, reply_, forward_;
  std::optional<ByteBuffer> first_reply_;
  std::optional<Status> error_;
  std::string line_key_;
  std::atomic<int> refs_{1};
  std::atomic<bool> released_{false};
  std::atomic<bool> headers_ok_{false};
  std::mutex mu_;
  bool cancelled_ = false;
  bool started_ = false;
};

}  // namespace

void LiveCalls::enter() {
  std::lock_guard g(mu_);
  ++count_;
}

void LiveCalls::leave() {
  // Notified under the lock: the waiter may destroy this as soon as it can take the lock again.
  std::lock_guard g(mu_);
  if (--count_ == 0) none_.notify_all();
}

void LiveCalls::wait_none() {
  std::unique_lock g(mu_);
  none_.wait(g, [this] { return count_ == 0; });
}

grpc::ServerGenericBidiReactor* Forwarder::CreateReactor(grpc::GenericCallbackServerContext* ctx) {
  return new ForwardCall(live_, ctx, table_.find(ctx->method()));
}

}  // namespace ostrel::gateway::forwarding
