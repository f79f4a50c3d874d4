// What a server built with our defaults accepts from the transport: a request far past the receive
// limit is refused without being held in memory, and legitimate large traffic still passes.
#include <gtest/gtest.h>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/testing/generic_call.h"
#include "ostrel/proto/traits.h"
#include "ostrel/proto/wire.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// "/t.T/Length" answers each request message with its length in decimal; "/t.T/Chunks" answers a
// request of n bytes, once the client has finished sending, with n messages of 4 MiB.
class LengthService final : public grpc::CallbackGenericService {
 public:
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* ctx) override {
    class Reactor : public grpc::ServerGenericBidiReactor {
     public:
      explicit Reactor(bool chunks) : chunks_(chunks) { StartRead(&in_); }
      void OnReadDone(bool ok) override {
        if (!ok) return chunks_ ? next_chunk() : Finish(grpc::Status::OK);
        if (chunks_) {
          left_ = in_.Length();
          return StartRead(&in_);
        }
        grpc::Slice s(std::to_string(in_.Length()));
        out_ = grpc::ByteBuffer(&s, 1);
        StartWrite(&out_);
      }
      void OnWriteDone(bool ok) override {
        if (!ok) return Finish(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
        if (chunks_) return next_chunk();
        StartRead(&in_);
      }
      void OnDone() override { delete this; }

     private:
      void next_chunk() {
        if (left_ == 0) return Finish(grpc::Status::OK);
        --left_;
        grpc::Slice s(std::string(4 * kMiB, 'c'));
        out_ = grpc::ByteBuffer(&s, 1);
        StartWrite(&out_);
      }
      bool chunks_;
      std::size_t left_ = 0;
      grpc::ByteBuffer in_, out_;
    };
    return new Reactor(ctx->method() == "/t.T/Chunks");
  }
};

long status_kib(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Peak resident memory gained while `work` runs (the kernel's high-water mark is reset first).
template <typename F>
std::size_t peak_growth(F&& work) {
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
  }
  long before = status_kib("VmRSS:");
  work();
  long peak = status_kib("VmHWM:");
  EXPECT_GT(before, 0);
  return peak > before ? static_cast<std::size_t>(peak - before) * 1024 : 0;
}

// A request of `bytes` sent as one message without the client holding it: every slice points at
// the same static block.
grpc::Status send(const std::shared_ptr<grpc::Channel>& ch, std::size_t bytes, std::string* reply) {
  static const std::string block(4 * kMiB, 'r');
  std::vector<grpc::Slice> slices;
  for (std::size_t left = bytes; left > 0;) {
    std::size_t n = std::min(left, block.size());
    slices.emplace_back(block.data(), n, grpc::Slice::STATIC_SLICE);
    left -= n;
  }
  grpc::ByteBuffer req(slices.data(), slices.size()), resp;
  grpc::Status result = ostrel::testing::generic_unary_call(ch, "/t.T/Length", &req, &resp);
  if (reply) *reply = result.ok() ? ostrel::wire::byte_buffer_to_string(resp) : "";
  return result;
}

// One server for the suite: each test makes its own connections, and gRPC's server teardown can
// take seconds.
struct ServerLimits : ::testing::Test {
  static void SetUpTestSuite() {
    ::setenv("OSTREL_SERVICE_TOKEN", "test-token-123", 1);
    service = new LengthService;
    grpc::ServerBuilder b;
    ostrel::apply_server_defaults(b);
    int port = 0;
    b.AddListeningPort("127.0.0.1:0", ostrel::backend_server_credentials(), &port);
    // The gateway's kind of listener as well: a Unix socket without the token.
    char dir[] = "/tmp/osl-XXXXXX";
    if (::mkdtemp(dir)) socket_dir = dir;
    b.AddListeningPort("unix:" + socket_dir + "/s.sock", ostrel::unix_server_credentials());
    b.RegisterCallbackGenericService(service);
    server = b.BuildAndStart().release();
    address = server && port > 0 ? "127.0.0.1:" + std::to_string(port) : "";
  }
  static void TearDownTestSuite() {
    if (server) server->Shutdown();
    delete server;
    delete service;
    if (!socket_dir.empty()) std::filesystem::remove_all(socket_dir);
  }
  void SetUp() override { ASSERT_FALSE(address.empty()) << "the server did not start"; }

  static inline LengthService* service = nullptr;
  static inline grpc::Server* server = nullptr;
  static inline std::string address;
  static inline std::string socket_dir;
};

TEST_F(ServerLimits, FarTooLargeRequestIsRefusedWithoutBeingBuffered) {
  auto ch = ostrel::make_backend_channel(address);
  std::string reply;
  grpc::Status st;
  std::size_t small = peak_growth([&] { st = send(ch, 4 * kMiB, &reply); });
  ASSERT_TRUE(st.ok()) << st.error_message();
  ASSERT_EQ(reply, std::to_string(4 * kMiB));

  // With and without the service token, and on the Unix socket: the transport must not hold the
  // message in any case.
  struct Case {
    const char* name;
    std::shared_ptr<grpc::Channel> channel;
    grpc::StatusCode code;
  } cases[] = {
      {"with token", ch, grpc::StatusCode::RESOURCE_EXHAUSTED},
      {"without token",
       grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), ostrel::default_channel_arguments()),
       grpc::StatusCode::UNAUTHENTICATED},
      {"unix socket", ostrel::make_unix_channel(socket_dir + "/s.sock"), grpc::StatusCode::RESOURCE_EXHAUSTED},
  };
  constexpr std::size_t kHuge = 1024 * kMiB;
  for (const auto& c : cases) {
    std::size_t huge = peak_growth([&] { st = send(c.channel, kHuge, nullptr); });
    EXPECT_EQ(st.error_code(), c.code) << c.name << ": " << st.error_message();
    EXPECT_LT(huge, small + 128 * kMiB) << c.name << ": peak growth " << huge / kMiB << " MiB, for 4 MiB "
                                        << small / kMiB << " MiB";
  }

  // The server goes on answering, on the same connection and on a new one.
  ASSERT_TRUE(send(ch, 3, &reply).ok());
  EXPECT_EQ(reply, "3");
  ASSERT_TRUE(send(ostrel::make_backend_channel(address), 5, &reply).ok());
  EXPECT_EQ(reply, "5");
}

TEST_F(ServerLimits, LargeTrafficWithinTheLimitsStillPasses) {
  auto ch = ostrel::make_backend_channel(address);
  // A request at the transport's receive limit reaches the handler whole.
  std::string reply;
  grpc::Status st = send(ch, ostrel::wire::kTransportReceiveLimit, &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(reply, std::to_string(ostrel::wire::kTransportReceiveLimit));

  // Replies are not bounded by what the server may receive: a stream of 4 MiB messages many times
  // the server's transport memory arrives complete.
  constexpr std::size_t kChunks = 24;
  class Reader : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
   public:
    void OnReadDone(bool ok) override {
      if (!ok) return;
      ++received;
      bytes += in_.Length();
      StartRead(&in_);
    }
    void OnDone(const grpc::Status& s) override {
      std::lock_guard l(mu);
      status = s;
      done = true;
      cv.notify_one();
    }
    void start() {
      StartRead(&in_);
      StartWriteLast(&out, grpc::WriteOptions());
      StartCall();
    }
    grpc::ByteBuffer in_, out;
    std::size_t received = 0, bytes = 0;
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    grpc::Status status;
  } reader;
  grpc::Slice s(std::string(kChunks, 'n'));
  reader.out = grpc::ByteBuffer(&s, 1);
  grpc::GenericStub stub(ch);
  grpc::ClientContext ctx;
  stub.PrepareBidiStreamingCall(&ctx, "/t.T/Chunks", grpc::StubOptions(), &reader);
  reader.start();
  std::unique_lock l(reader.mu);
  reader.cv.wait(l, [&] { return reader.done; });
  EXPECT_TRUE(reader.status.ok()) << reader.status.error_message();
  EXPECT_EQ(reader.received, kChunks);
  EXPECT_EQ(reader.bytes, kChunks * 4 * kMiB);
}

}  // namespace
