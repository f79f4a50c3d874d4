// Real gRPC calls between our own servers and clients: loopback TCP with the service token, the
// Unix socket without it, and messages that cannot be read on either side.
#include <gtest/gtest.h>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/generic/generic_stub.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <thread>

#include "ostrel/common/rpc/channels.h"
#include "ostrel/common/rpc/servers.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/testing/backend_server.h"
#include "ostrel/common/testing/generic_call.h"
#include "ostrel/proto/traits.h"

namespace v1 = gitclient::v1;

namespace {

// Its replies are evidence about the call: `build` shows whether the token header got as far as
// the handler, and `phase` shows which value of `enabled` was decoded from the request.
class TestSystem final : public v1::SystemService::Service {
 public:
  grpc::Status Version(grpc::ServerContext* ctx, const v1::Empty*, v1::VersionInfo* out) override {
    out->set_version("1.2.3");
    // The token is consumed by the listener and never reaches a handler.
    out->set_build(ctx->client_metadata().count(ostrel::kServiceTokenHeader) ? "token-visible" : "");
    return grpc::Status::OK;
  }
  grpc::Status SetTelemetry(grpc::ServerContext*, const v1::TelemetryRequest* req,
                            v1::OperationProgress* out) override {
    out->set_done(true);
    out->set_phase(req->enabled() ? "telemetry-enabled" : "telemetry-disabled");
    return grpc::Status::OK;
  }
};

// A server that answers every call with fixed bytes, to feed clients malformed replies.
class RawReplies final : public grpc::CallbackGenericService {
 public:
  // The reply is not parsed or checked here, so a test can pass bytes that form no valid message
  // or exceed a client's size limit.
  explicit RawReplies(std::string reply) : reply_(std::move(reply)) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext*) override {
    // One reactor serves one call. It is allocated in CreateReactor, starts reading as soon as it
    // is constructed and deletes itself in OnDone, the last callback gRPC makes on it. The buffers
    // are members because gRPC uses them after the call that started the read or write has
    // returned.
    class Reactor : public grpc::ServerGenericBidiReactor {
     public:
      explicit Reactor(const std::string& reply) {
        grpc::Slice s(reply);
        out_ = grpc::ByteBuffer(&s, 1);
        StartRead(&in_);
      }
      // The read's result is ignored on purpose of the fixed answer: the reply goes out with
      // status OK whether a request message arrived or the client closed without one.
      void OnReadDone(bool) override { StartWriteAndFinish(&out_, grpc::WriteOptions(), grpc::Status::OK); }
      void OnDone() override { delete this; }

     private:
      grpc::ByteBuffer in_, out_;
    };
    return new Reactor(reply_);
  }

 private:
  std::string reply_;
};

// Sends `body` as the message exactly as given, with no protobuf class in between, so that bytes
// no generated stub would produce can reach the server. A null `reply` skips the copy; otherwise
// it is overwritten even when the call failed, so look at the returned status first.
grpc::Status raw_call(const std::shared_ptr<grpc::Channel>& ch, const std::string& method, const std::string& body,
                      std::string* reply) {
  grpc::Slice s(body);
  grpc::ByteBuffer req(&s, 1), resp;
  grpc::Status result = ostrel::testing::generic_unary_call(ch, method, &req, &resp);
  if (reply) *reply = ostrel::wire::byte_buffer_to_string(resp);
  return result;
}

// The token goes into the process environment before each test body, and so before any server or
// channel of that test is made. The refusal test depends on this exact value, as one of its wrong
// tokens is a shortened form of it.
struct RpcTest : ::testing::Test {
  void SetUp() override { ::setenv("OSTREL_SERVICE_TOKEN", "test-token-123", 1); }
};

TEST_F(RpcTest, LoopbackRoundTripCarriesTheToken) {
  // Declared before the server, and so destroyed after it: the server is handed only a pointer to
  // the service and may use it until it has shut down. The other tests keep the same order.
  TestSystem svc;
  // Port 0 in the listen address lets the kernel choose a free port, which is written back here;
  // it stays 0 if nothing was bound.
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&svc}, &port);
  ASSERT_GT(port, 0);

  ostrel::SystemServiceClient client(ostrel::make_backend_channel("http://127.0.0.1:" + std::to_string(port)));
  v1::VersionInfo info;
  grpc::Status st = client.call([&](auto& stub) {
    // The context is made inside the callable because a ClientContext serves a single call; one
    // captured from outside could not be used again if the callable were run twice.
    grpc::ClientContext ctx;
    return stub.Version(&ctx, v1::Empty(), &info);
  });
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(info.version(), "1.2.3");
  // An empty build means the handler found no token header in the metadata, although the listener
  // needed the token to let the call in.
  EXPECT_EQ(info.build(), "");
  server->Shutdown();
}

TEST_F(RpcTest, CallsWithoutTheRightTokenAreRefused) {
  TestSystem svc;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&svc}, &port);
  std::string addr = "127.0.0.1:" + std::to_string(port);

  // The cast gives the list one element type; a bare nullptr beside string literals would not let
  // it be deduced. "test-token-12" is the right token without its last character, 13 of 14, so a
  // comparison that stopped at the shorter length would wrongly accept it.
  for (const char* token : {static_cast<const char*>(nullptr), "wrong", "test-token-12"}) {
    // A plain gRPC channel, since one from make_backend_channel would bring the right token along
    // by itself. Here the metadata added by hand is all the server gets.
    auto ch = grpc::CreateChannel(addr, grpc::InsecureChannelCredentials());
    auto stub = v1::SystemService::NewStub(ch);
    grpc::ClientContext ctx;
    if (token) ctx.AddMetadata(ostrel::kServiceTokenHeader, token);
    v1::VersionInfo info;
    grpc::Status st = stub->Version(&ctx, v1::Empty(), &info);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED) << (token ? token : "(none)");
    // A missing token and a wrong one give the same text, so the reply does not tell a caller
    // which it was.
    EXPECT_EQ(st.error_message(), "missing or invalid service token");
  }
  server->Shutdown();
}

TEST_F(RpcTest, NonLoopbackListenAddressIsRefused) {
  TestSystem svc;
  for (const char* addr : {"0.0.0.0:0", "10.1.2.3:5000", "[::]:0", "example.com:80"}) {
    const auto server = ostrel::start_backend_server(addr, {&svc});
    ASSERT_FALSE(server) << addr;
    EXPECT_EQ(server.error().code, ostrel::ErrorCode::kInvalidArgument);
    EXPECT_EQ(server.error().message,
              "refusing to listen on " + std::string(addr) + ": only loopback addresses are allowed");
  }
  for (const char* addr : {"127.0.0.1:1", "127.9.9.9:1", "[::1]:1", "localhost:1", "http://127.0.0.1:60051"})
    EXPECT_TRUE(ostrel::is_loopback_address(addr)) << addr;
}

TEST_F(RpcTest, UnreadableRequestFailsWithDecodeText) {
  TestSystem svc;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&svc}, &port);
  auto ch = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port));
  // TelemetryRequest.enabled sent length-delimited instead of as a varint.
  grpc::Status st = raw_call(ch, "/gitclient.v1.SystemService/SetTelemetry", std::string("\x0a\x00", 2), nullptr);
  // The tag byte 0x0a is field 1 with wire type 2 (1 << 3 | 2), and 0x00 is a length of zero; a
  // bool needs wire type 0, tag 0x08. The explicit length of 2 keeps the zero byte, at which a
  // string built from the bare literal would end.
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(
      st.error_message(),
      "failed to decode Protobuf message: TelemetryRequest.enabled: invalid wire type: LengthDelimited (expected Varint)");

  // Unknown fields in a request are accepted and ignored.
  std::string reply;
  // 0x08 0x01 sets field 1 to true. 0x78 is field 15 with wire type 0 (15 << 3 | 0) and 0x05 its
  // value, well formed but unknown to the message.
  st = raw_call(ch, "/gitclient.v1.SystemService/SetTelemetry", std::string("\x08\x01\x78\x05", 4), &reply);
  ASSERT_TRUE(st.ok()) << st.error_message();
  v1::OperationProgress p;
  ASSERT_TRUE(p.ParseFromString(reply));
  EXPECT_EQ(p.phase(), "telemetry-enabled");

  // A method the service does not have.
  st = raw_call(ch, "/gitclient.v1.SystemService/NoSuchMethod", "", nullptr);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::UNIMPLEMENTED);
  server->Shutdown();
}

// Every service refuses the values no request may carry as the request is read, before its
// handler runs (the stand-in services here answer UNIMPLEMENTED to any call that reaches them): a
// NUL in a path field at any depth, in bytes or text, and a page token past 4 KiB.
TEST_F(RpcTest, PathsWithANulAndOverlongPageTokensAreRefusedAtEveryService) {
  v1::DiffService::Service diff;
  v1::IndexerService::Service indexer;
  v1::PullRequestService::Service pull_requests;
  int port = 0;
  auto server = ostrel::testing::serve_backend("127.0.0.1:0", {&diff, &indexer, &pull_requests}, &port);
  auto ch = ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port));
  // The length counts 7 bytes of "src/a.c", the NUL and 11 bytes of "/etc/passwd". Without it the
  // string would end at the NUL and every case would carry a harmless path.
  const std::string nul = std::string("src/a.c\0/etc/passwd", 19);
  struct Case {
    const char* method;
    std::string body;
    grpc::StatusCode code;
    std::string error;
  };
  std::vector<Case> cases;
  // The message is serialized at the time of the call, so the blocks below can go on changing the
  // same request and add it again as the next case.
  auto add = [&](const char* method, const google::protobuf::Message& m, grpc::StatusCode code, std::string error) {
    cases.push_back({method, m.SerializeAsString(), code, std::move(error)});
  };
  const auto refused = grpc::StatusCode::INVALID_ARGUMENT;
  const auto reached = grpc::StatusCode::UNIMPLEMENTED;
  {
    v1::DiffRequest r;
    r.mutable_path()->set_raw(nul);
    add("/gitclient.v1.DiffService/GetDiff", r, refused, "path must not contain a NUL byte");
    // The first field is made valid again, so that the refusal can only come from from_path and
    // has to name it.
    r.mutable_path()->set_raw("src/a.c");
    r.mutable_from_path()->set_raw(nul);
    add("/gitclient.v1.DiffService/GetDiff", r, refused, "from_path must not contain a NUL byte");
    r.mutable_from_path()->set_raw("src/old.c");
    r.mutable_path()->set_display_hint(nul);  // a label, not a path
    add("/gitclient.v1.DiffService/GetDiff", r, reached, "");
  }
  {
    v1::SemanticDiffRequest r;
    r.mutable_path()->set_raw(nul);
    add("/gitclient.v1.DiffService/GetSemanticDiff", r, refused, "path must not contain a NUL byte");
  }
  {
    v1::CommentRequest r;
    r.mutable_anchor()->set_path(nul);
    add("/gitclient.v1.PullRequestService/Comment", r, refused, "path must not contain a NUL byte");
    r.mutable_anchor()->set_path("src/a.c");
    r.set_body(nul);  // free text may hold anything
    add("/gitclient.v1.PullRequestService/Comment", r, reached, "");
  }
  {
    v1::SuggestRequest r;
    // The first suggestion stays empty and the NUL sits in the second, so a check that looked only
    // at the first element of a repeated field would miss it.
    r.add_suggestions();
    r.add_suggestions()->mutable_anchor()->set_path(nul);
    add("/gitclient.v1.PullRequestService/Suggest", r, refused, "path must not contain a NUL byte");
  }
  {
    v1::ListRequest r;
    // The limit is inclusive: 4097 bytes are refused, while the 4096 of the next case reach the
    // handler.
    r.mutable_page()->set_cursor(std::string(4097, 'c'));
    add("/gitclient.v1.PullRequestService/List", r, refused, "cursor is longer than 4096 bytes");
    r.mutable_page()->set_cursor(std::string(4096, 'c'));
    add("/gitclient.v1.PullRequestService/List", r, reached, "");
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.error);
    grpc::Status st = raw_call(ch, c.method, c.body, nullptr);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    // The text is compared for refusals only; the cases that reach the handler carry an empty
    // `error`, and their status code is proof enough.
    if (c.code == refused) { EXPECT_EQ(st.error_message(), c.error); }
  }
  // A streamed call is refused the same way.
  v1::IndexerSnapshotRequest snapshot;
  snapshot.set_path_hint(nul);
  grpc::ClientContext ctx;
  auto reader = v1::IndexerService::NewStub(ch)->GetSnapshot(&ctx, snapshot);
  v1::IndexerSnapshotResponse out;
  // Reading goes on until there is nothing more to read, as Finish on a synchronous reader
  // expects; the refusal then comes back as the stream's final status.
  while (reader->Read(&out)) {}
  grpc::Status st = reader->Finish();
  EXPECT_EQ(st.error_code(), refused);
  EXPECT_EQ(st.error_message(), "path_hint must not contain a NUL byte");
  server->Shutdown();
}

TEST_F(RpcTest, UnreadableReplyFailsOnTheClient) {
  // The first reply is field 1 (tag 0x0a) of length 1 holding 0xff, a byte that never occurs in
  // UTF-8. The second is one byte over 4 MiB, 4194305; its zero bytes are no valid message either,
  // so the size error also shows that the length is judged before the content.
  struct Case {
    std::string reply;
    grpc::StatusCode code;
    std::string text;
  } cases[] = {
      {std::string("\x0a\x01\xff", 3), grpc::StatusCode::INTERNAL,
       "failed to decode Protobuf message: VersionInfo.version: invalid string value: data is not UTF-8 encoded"},
      {std::string(4 * 1024 * 1024 + 1, '\0'), grpc::StatusCode::OUT_OF_RANGE,
       "Error, message length too large: found 4194305 bytes, the limit is: 4194304 bytes"},
  };
  for (const auto& c : cases) {
    RawReplies raw(c.reply);
    grpc::ServerBuilder b;
    ostrel::apply_server_defaults(b);
    int port = 0;
    // The listener asks for no token, and the generic service takes every method, so the client's
    // call to Version gets the raw bytes.
    b.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    b.RegisterCallbackGenericService(&raw);
    auto server = b.BuildAndStart();
    ostrel::SystemServiceClient client(ostrel::make_backend_channel("127.0.0.1:" + std::to_string(port)));
    v1::VersionInfo info;
    grpc::Status st = client.call([&](auto& stub) {
      grpc::ClientContext ctx;
      return stub.Version(&ctx, v1::Empty(), &info);
    });
    EXPECT_EQ(st.error_code(), c.code);
    EXPECT_EQ(st.error_message(), c.text);
    server->Shutdown();
  }
}

TEST_F(RpcTest, UnixSocketNeedsNoToken) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/ort-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  std::string sock = std::string(dir) + "/g.sock";
  TestSystem svc;
  grpc::ServerBuilder b;
  ostrel::apply_server_defaults(b);
  b.AddListeningPort("unix:" + sock, ostrel::unix_server_credentials());
  b.RegisterService(&svc);
  auto server = b.BuildAndStart();
  ASSERT_TRUE(server);

  // The channel takes the bare path, while the listening address above needs the "unix:" prefix.
  ostrel::SystemServiceClient client(ostrel::make_unix_channel(sock));
  v1::OperationProgress p;
  v1::TelemetryRequest req;
  req.set_enabled(false);
  grpc::Status st = client.call([&](auto& stub) {
    grpc::ClientContext ctx;
    return stub.SetTelemetry(&ctx, req, &p);
  });
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(p.phase(), "telemetry-disabled");
  server->Shutdown();
  std::filesystem::remove_all(dir);
}

// A backend's private socket: its folder made 0700, the token still required, a socket left by an
// ended run replaced.
TEST_F(RpcTest, PrivateSocketBackend) {
  char dir[] = "/tmp/ors-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  // Only the outer folder exists so far; "services" is left for the server's start to create,
  // which is what makes its mode worth checking.
  const std::string sock = std::string(dir) + "/services/s.sock";
  TestSystem svc;
  auto server = ostrel::testing::serve_backend("unix:" + sock, {&svc});
  struct stat st {};
  ASSERT_EQ(::stat((std::string(dir) + "/services").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ostrel::SystemServiceClient client(ostrel::make_backend_channel("unix:" + sock));
  v1::VersionInfo info;
  grpc::Status called = client.call([&](auto& stub) {
    grpc::ClientContext ctx;
    return stub.Version(&ctx, v1::Empty(), &info);
  });
  ASSERT_TRUE(called.ok()) << called.error_message();
  EXPECT_EQ(info.version(), "1.2.3");
  // Being able to open the socket file is not enough: this channel connects to the same path as
  // the client above but sends no token.
  auto bare = v1::SystemService::NewStub(grpc::CreateChannel("unix:" + sock, grpc::InsecureChannelCredentials()));
  grpc::ClientContext ctx;
  EXPECT_EQ(bare->Version(&ctx, v1::Empty(), &info).error_code(), grpc::StatusCode::UNAUTHENTICATED);

  server->Shutdown();
  server.reset();
  // The socket file of the ended server stays behind; the next start replaces it.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, sock.c_str());
  ::unlink(sock.c_str());
  // Binding creates the socket file, and closing the descriptor does not remove it, so a file
  // remains with no listener behind it. The unlink comes first because bind fails on a path that
  // already exists.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  auto again = ostrel::testing::serve_backend("unix:" + sock, {&svc});
  // The same client is used again, so its channel also has to find its way from the ended server
  // to the new one on the same path.
  called = client.call([&](auto& stub) {
    grpc::ClientContext c;
    return stub.Version(&c, v1::Empty(), &info);
  });
  EXPECT_TRUE(called.ok()) << called.error_message();
  again->Shutdown();
  std::filesystem::remove_all(dir);
}

// What stands in the way of a private socket is refused with its reason, and what stands there
// is left as it was: a live listener (another instance on the same run directory) keeps serving,
// a file that is no socket stays.
TEST_F(RpcTest, PrivateSocketInTheWayIsRefused) {
  char dir[] = "/tmp/ors-XXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  TestSystem svc;
  const std::string live = std::string(dir) + "/live.sock";
  auto first = ostrel::testing::serve_backend("unix:" + live, {&svc});
  const std::string file = std::string(dir) + "/file.sock";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("keep", f);
  std::fclose(f);
  // The 110-character folder name alone is past the limit. A Unix socket address holds 108 bytes
  // for the path, one of them for the closing NUL, which leaves 107.
  const std::string long_path = std::string(dir) + "/" + std::string(110, 'd') + "/s.sock";

  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {long_path, "socket path longer than 107 bytes"},
      {live, "address in use"},
      {file, "not a socket"},
  };
  // `first` must still be running here, or the live path would be just a leftover socket, which a
  // start replaces instead of refusing.
  for (const Case& c : cases) {
    const auto server = ostrel::start_backend_server("unix:" + c.path, {&svc});
    ASSERT_FALSE(server) << c.path;
    EXPECT_EQ(server.error().code, ostrel::ErrorCode::kUnavailable);
    EXPECT_EQ(server.error().message, "cannot listen on " + c.path + ": " + c.why);
  }

  // A new client connects through the path after the refused starts, so the call succeeds only if
  // the live socket's file was neither removed nor taken over.
  ostrel::SystemServiceClient client(ostrel::make_backend_channel("unix:" + live));
  v1::VersionInfo info;
  grpc::Status called = client.call([&](auto& stub) {
    grpc::ClientContext ctx;
    return stub.Version(&ctx, v1::Empty(), &info);
  });
  EXPECT_TRUE(called.ok()) << called.error_message();
  struct stat st {};
  // lstat does not follow links, so a link put in the file's place would show up as one. The size
  // of 4 is that of "keep", written before the attempts.
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 4);
  first->Shutdown();
  std::filesystem::remove_all(dir);
}

// The http or https prefix and a trailing slash are dropped, leaving host:port. "unix:" has to
// stay, because gRPC itself reads it to tell a socket path from a host name.
TEST(GrpcTarget, Forms) {
  EXPECT_EQ(ostrel::grpc_target("http://127.0.0.1:60051"), "127.0.0.1:60051");
  EXPECT_EQ(ostrel::grpc_target("https://localhost:1/"), "localhost:1");
  EXPECT_EQ(ostrel::grpc_target("127.0.0.1:5"), "127.0.0.1:5");
  EXPECT_EQ(ostrel::grpc_target("unix:/tmp/x.sock"), "unix:/tmp/x.sock");
}

}  // namespace
