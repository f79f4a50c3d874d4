// Forwarding through the gateway's generic forwarder, against a scripted raw backend that sees and
// sends the exact bytes.
#include <grpcpp/generic/generic_stub.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "test_area.h"
#include "support/harness.h"
#include "ostrel/proto/traits.h"
#include "ostrel/proto/wire.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::gateway::test {
namespace {

using namespace forwarding;

namespace v1 = gitclient::v1;
using namespace std::chrono_literals;

// Sends raw bytes through an in-process gateway to a scripted backend and compares what each side
// receives. A typical test starts the backend first, gives its address to the gateway, calls over
// the gateway's channel, then reads the calls the backend has recorded. The first tests cover
// message contents, statuses and the route table; the later ones cover ordering of changes per
// repository, streams, cancelling and callers that leave early. Tests that depend on order wait
// until the backend has recorded one call before they send the next.
const auto kForwarderTokenSet =
    ostrel::test_area::set_folder_variables({{"OSTREL_SERVICE_TOKEN", "forward-test-token"}});

const std::string kEpoch = "/gitclient.v1.RepositoryService/GetRepoEpoch";
const std::string kListTags = "/gitclient.v1.RepositoryService/ListTags";

std::string epoch_request(const std::string& repo) {
  v1::GetRepoEpochRequest r;
  r.mutable_repo_id()->set_value(repo);
  return r.SerializeAsString();
}
const std::string kStage = "/gitclient.v1.RepositoryService/GitStage";
// A stage request of repository `repo` whose one path tells the calls apart.
std::string stage_request(const std::string& repo, const std::string& marker) {
  v1::StageRequest r;
  r.mutable_repo_id()->set_value(repo);
  r.add_paths(marker);
  return r.SerializeAsString();
}
std::string epoch_reply(int64_t t) {
  v1::GetRepoEpochResponse r;
  r.set_timestamp(t);
  return r.SerializeAsString();
}
std::string status_update(uint64_t seq) {
  v1::StatusUpdate u;
  u.set_seq(seq);
  return u.SerializeAsString();
}
// Field 99 as a varint: a field no gitclient.v1 message knows.
const std::string kUnknownField = std::string("\x98\x06\x01", 3);
// An unknown length-delimited field that makes the whole message `total` bytes long.
std::string unknown_blob(std::size_t total) {
  // For a total of 4194304 the payload is 4194298 bytes. The total must be at least 6, or the
  // subtraction wraps around.
  std::size_t payload = total - 6;  // 2 tag bytes, 4 length bytes
  std::string out("\x9a\x06", 2);
  // The length is written as a varint of exactly four bytes, with the continuation bit on the
  // first three, so the header keeps its size whatever the length. 4194298 becomes fa ff ff 01.
  // Four groups of seven bits hold lengths below 2^28.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(((payload >> (7 * i)) & 0x7f) | (i < 3 ? 0x80 : 0)));
  return out + std::string(payload, 'x');
}
// Field 1 of GetRepoEpochResponse (int64) sent length-delimited: unreadable.
const std::string kWrongWireType = std::string("\x0a\x01x", 3);

// The unknown field is added to the request and to the reply, and both sides must receive the
// bytes without it, so the dropping is checked in both directions.
TEST(Forward, UnaryCarriesMessageAndMetadataAndDropsUnknownFields) {
  RawBackend backend([](const BackendCall&) {
    BackendReply r;
    r.messages = {epoch_reply(7) + kUnknownField};
    r.headers = {{"x-reply-header", "h"}};
    r.trailers = {{"x-reply-trailer", "t"}};
    return r;
  });
  InProcessGateway gw(backend.address());
  std::string reply;
  std::multimap<std::string, std::string> reply_md;
  grpc::Status st =
      raw_call(gw.channel(), kEpoch, epoch_request("r1") + kUnknownField, &reply, {{"x-caller", "abc"}}, &reply_md);
  ASSERT_TRUE(st.ok()) << st.error_message();
  EXPECT_EQ(reply, epoch_reply(7));
  // Leading headers and trailers are both looked up in the one map that raw_call fills.
  EXPECT_EQ(reply_md.count("x-reply-header"), 1u);
  EXPECT_EQ(reply_md.count("x-reply-trailer"), 1u);
  auto calls = backend.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, kEpoch);
  EXPECT_EQ(calls[0].request, epoch_request("r1"));
  auto caller = calls[0].metadata.find("x-caller");
  ASSERT_NE(caller, calls[0].metadata.end());
  EXPECT_EQ(caller->second, "abc");
}

TEST(Forward, UnaryOutcomes) {
  v1::GetRepoEpochResponse probe;
  // The expected text comes from the same decoder, so the test follows its wording instead of
  // repeating it. The bytes must fail to decode, since the result is dereferenced at once.
  const std::string decode_text = wire::decode(kWrongWireType, probe)->text();
  struct Case {
    const char* name;
    BackendReply reply;
    grpc::StatusCode code;
    std::string message;
    std::string bytes;
  };
  // The limit of 4194304 bytes, 4 * 1024 * 1024, is inclusive: a reply of that size passes and one
  // byte more is refused. The reply at the limit arrives empty because it consists of a single
  // unknown field, which is dropped after the size has been accepted.
  std::vector<Case> cases = {
      {"backend status passes unchanged", reply_with({}, grpc::Status(grpc::StatusCode::NOT_FOUND, "tag not found")),
       grpc::StatusCode::NOT_FOUND, "tag not found", ""},
      {"no reply message", reply_with({}), grpc::StatusCode::INTERNAL, "Missing response message.", ""},
      {"zero-length reply is complete", reply_with({""}), grpc::StatusCode::OK, "", ""},
      {"first of several replies", reply_with({epoch_reply(1), epoch_reply(2)}), grpc::StatusCode::OK, "",
       epoch_reply(1)},
      {"unreadable reply", reply_with({kWrongWireType}), grpc::StatusCode::INTERNAL, decode_text, ""},
      {"reply at the limit", reply_with({unknown_blob(4194304)}), grpc::StatusCode::OK, "", ""},
      {"reply above the limit", reply_with({unknown_blob(4194305)}), grpc::StatusCode::OUT_OF_RANGE,
       "Error, message length too large: found 4194305 bytes, the limit is: 4194304 bytes", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own backend and gateway. The gateway is declared second, so it is
    // destroyed before the backend it talks to.
    RawBackend backend([&](const BackendCall&) { return c.reply; });
    InProcessGateway gw(backend.address());
    std::string reply;
    grpc::Status st = raw_call(gw.channel(), kEpoch, epoch_request("r"), &reply);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    // An empty expected message leaves the text unchecked, and the reply bytes are compared only
    // after success.
    if (!c.message.empty()) { EXPECT_EQ(st.error_message(), c.message); }
    if (st.ok()) { EXPECT_EQ(reply, c.bytes); }
  }
}

// The gateway decodes a request before it sends it on, so a bad one ends with INTERNAL and the
// decoder's text, and the backend records no call.
TEST(Forward, UnreadableRequestNeverReachesTheBackend) {
  RawBackend backend([](const BackendCall&) { return reply_with({epoch_reply(1)}); });
  InProcessGateway gw(backend.address());
  v1::GetRepoEpochRequest probe;
  // Field 1 (a message) sent as a varint.
  const std::string bad("\x08\x01", 2);
  std::string reply;
  grpc::Status st = raw_call(gw.channel(), kEpoch, bad, &reply);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), wire::decode(bad, probe)->text());
  EXPECT_TRUE(backend.calls().empty());
}

// The backend would answer OK to whatever reached it, so UNIMPLEMENTED can only come from the
// gateway.
TEST(Forward, PathsOutsideTheTableAreUnimplemented) {
  RawBackend backend([](const BackendCall&) { return reply_with({""}); });
  InProcessGateway gw(backend.address());
  for (std::string path : {"/gitclient.v1.RepositoryService/NoSuchMethod", "/gitclient.v1.PullRequestService/List",
                           "/gitclient.v1.CiService/GetStatus", "/other.Service/Call"}) {
    SCOPED_TRACE(path);
    std::string reply;
    EXPECT_EQ(raw_call(gw.channel(), path, "", &reply).error_code(), grpc::StatusCode::UNIMPLEMENTED);
  }
  EXPECT_TRUE(backend.calls().empty());
}

TEST(Forward, TableCoversTheTwelveServicesFromTheDescriptors) {
  RawBackend backend([](const BackendCall&) { return reply_with({""}); });
  InProcessGateway gw(backend.address());
  // A second forwarder over the same clients, used only to look into its table; no call goes
  // through it.
  Forwarder fwd(gw.clients);
  const auto* repo =
      google::protobuf::DescriptorPool::generated_pool()->FindServiceByName("gitclient.v1.RepositoryService");
  ASSERT_NE(repo, nullptr);
  // The exact count makes this test fail when a method is added to or removed from the service, so
  // the number has to be changed along with the proto. The loop then checks that each of those
  // methods has a route.
  EXPECT_EQ(repo->method_count(), 77);
  for (int i = 0; i < repo->method_count(); ++i)
    EXPECT_NE(fwd.table().find("/gitclient.v1.RepositoryService/" + repo->method(i)->name()), nullptr);
  const auto* search = fwd.table().find("/gitclient.v1.SearchService/GlobalSearch");
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->server_streaming);
  // This method has no route, so the table does not simply hold all methods of the package.
  EXPECT_EQ(fwd.table().find("/gitclient.v1.SystemService/Health"), nullptr);
  // Each client has its own lines; the seven git-core services share the channel, not the lines.
  EXPECT_NE(fwd.table().find(kStage)->lines, fwd.table().find("/gitclient.v1.HookService/RunHook")->lines);
  // Methods of one service share the same lines object. That is what lets a stage and a commit of
  // one repository wait for each other.
  EXPECT_EQ(fwd.table().find(kStage)->lines, fwd.table().find(kListTags)->lines);
  // Reads hold no line; changes are ordered by the repository their request names.
  struct Route {
    const char* path;
    bool read_only;
    const char* repository;  // "" when the request names none
  };
  // The last column names the request field whose value serves as the ordering key. Cloning and
  // opening are ordered by "path", the others listed here by "repo_id", and saving a credential
  // has no such field.
  for (const Route& r : std::vector<Route>{
           {"/gitclient.v1.RepositoryService/GetStatusSummary", true, "repo_id"},
           {"/gitclient.v1.RepositoryService/GetStatus", true, "repo_id"},
           {"/gitclient.v1.RepositoryService/GetHistoryBatches", true, "repo_id"},
           {"/gitclient.v1.RepositoryService/ListBranches", true, "repo_id"},
           {"/gitclient.v1.RepositoryService/PreviewInteractiveRebase", true, "repo_id"},
           {"/gitclient.v1.SearchService/GlobalSearch", true, "repo_id"},
           {"/gitclient.v1.RepositoryService/GitStage", false, "repo_id"},
           {"/gitclient.v1.RepositoryService/Fetch", false, "repo_id"},
           {"/gitclient.v1.RepositoryService/GitRebase", false, "repo_id"},
           {"/gitclient.v1.RepositoryService/CloneRepo", false, "path"},
           {"/gitclient.v1.RepositoryService/OpenRepo", false, "path"},
           {"/gitclient.v1.CredentialService/SaveCredential", false, ""},
       }) {
    SCOPED_TRACE(r.path);
    const ForwardRoute* route = fwd.table().find(r.path);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->read_only, r.read_only);
    // The field pointer is null when the request names no repository; the table above writes that
    // as an empty string.
    EXPECT_EQ(route->repository ? route->repository->name() : "", r.repository);
  }
}

// A reply goes on as the backend wrote it, unless writing it again changes what it says: unknown
// fields are dropped and a -0.0 float is not written, in a stream as in a unary reply.
TEST(Forward, RepliesAreWrittenAgainOnlyWhereThatChangesThem) {
  v1::GenerateResolutionResponse resolution;
  resolution.set_text("t");
  const std::string plain_resolution = resolution.SerializeAsString();
  // -0.0 compares equal to 0.0, but its sign bit is set. The two serialized forms therefore differ
  // although their values compare equal, which gives the case one text to send and another to
  // expect.
  resolution.set_confidence(-0.0f);
  const std::string negative_zero = resolution.SerializeAsString();
  ASSERT_NE(negative_zero, plain_resolution);  // protobuf itself writes the -0.0
  // A message with nested entries, large enough to show that inner messages and repeated fields
  // also come through byte for byte.
  v1::HistoryEntryBatch batch;
  for (int i = 0; i < 3; ++i) {
    auto* e = batch.add_entries();
    e->set_commit_id(std::string(40, static_cast<char>('a' + i)));
    e->set_summary("entry " + std::to_string(i));
    e->add_parents(std::string(40, 'f'));
  }
  const std::string batch_bytes = batch.SerializeAsString();
  struct Case {
    const char* name;
    std::string method, sent, received;
  };
  std::vector<Case> cases = {
      {"plain unary reply", kEpoch, epoch_reply(5), epoch_reply(5)},
      {"unknown field in a unary reply", kEpoch, epoch_reply(5) + kUnknownField, epoch_reply(5)},
      {"-0.0 float in a unary reply", "/gitclient.v1.AIService/GenerateResolution", negative_zero, plain_resolution},
      {"plain stream message", "/gitclient.v1.RepositoryService/GetHistoryBatches", batch_bytes, batch_bytes},
      {"unknown field in a stream message", "/gitclient.v1.RepositoryService/GetHistoryBatches",
       batch_bytes + kUnknownField, batch_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBackend backend([&](const BackendCall&) { return reply_with({c.sent}); });
    InProcessGateway gw(backend.address());
    auto channel = gw.channel();
    grpc::GenericStub stub(channel);
    grpc::ClientContext ctx;
    grpc::CompletionQueue cq;
    // Zero bytes are a valid encoding of a message with no fields set, so one request fits all the
    // methods in the table. The braces matter: with round brackets this line would declare a
    // function.
    grpc::Slice request_slice(std::string{});
    grpc::ByteBuffer request(&request_slice, 1);
    // Read as a stream whatever the method: each message the caller gets, as bytes.
    auto call = stub.PrepareCall(&ctx, c.method, &cq);
    void* tag = nullptr;
    bool ok = false;
    // Only one operation is pending at a time and its completion is taken from the queue before
    // the next begins, so the tag values are never compared.
    call->StartCall(reinterpret_cast<void*>(1));
    ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
    call->Write(request, reinterpret_cast<void*>(2));
    ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
    call->WritesDone(reinterpret_cast<void*>(3));
    ASSERT_TRUE(cq.Next(&tag, &ok) && ok);
    std::vector<std::string> got;
    for (;;) {
      grpc::ByteBuffer reply;
      call->Read(&reply, reinterpret_cast<void*>(4));
      // A failed read marks the end of the messages. For a unary method this happens on the second
      // read, after its single reply.
      if (!cq.Next(&tag, &ok) || !ok) break;
      got.push_back(wire::byte_buffer_to_string(reply));
    }
    grpc::Status st;
    call->Finish(&st, reinterpret_cast<void*>(5));
    // The outcome of the call is in st, not in ok, so only the arrival of the event is checked.
    ASSERT_TRUE(cq.Next(&tag, &ok));
    EXPECT_TRUE(st.ok()) << st.error_message();
    EXPECT_EQ(got, std::vector<std::string>{c.received});
    // A completion queue has to be shut down and emptied before it is destroyed, hence the loop
    // that follows.
    cq.Shutdown();
    while (cq.Next(&tag, &ok)) {}
  }
}

// Items that arrived before a failure must still be delivered, and the status comes after them.
// With three good items and then an error, the caller reads three items and then gets that error.
TEST(Forward, StreamRelaysItemsThenTheFinalStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> items;
    grpc::Status status;
    int delivered;
    grpc::StatusCode code;
  };
  // Only gives the decoder the message type when the expected error text is built below.
  v1::StatusUpdate probe;
  // In the unreadable item, 10 01 is a complete varint field and the last 10 is a tag with no
  // value after it. The backend ends that stream with OK, so the INTERNAL status must come from
  // the gateway, after the one good item.
  std::vector<Case> cases = {
      {"ends with backend error",
       {status_update(1), status_update(2), status_update(3)},
       grpc::Status(grpc::StatusCode::INTERNAL, "boom"),
       3,
       grpc::StatusCode::INTERNAL},
      {"ends cleanly", {status_update(1), status_update(2)}, grpc::Status::OK, 2, grpc::StatusCode::OK},
      {"fails before any item",
       {},
       grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "repository gone"),
       0,
       grpc::StatusCode::FAILED_PRECONDITION},
      {"empty stream", {}, grpc::Status::OK, 0, grpc::StatusCode::OK},
      {"unreadable item",
       {status_update(1), std::string("\x10\x01\x10", 3)},
       grpc::Status::OK,
       1,
       grpc::StatusCode::INTERNAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBackend backend([&](const BackendCall&) {
      BackendReply r;
      r.messages = c.items;
      r.status = c.status;
      return r;
    });
    InProcessGateway gw(backend.address());
    auto stub = v1::RepositoryService::NewStub(gw.channel());
    grpc::ClientContext ctx;
    auto reader = stub->GetStatus(&ctx, v1::StatusRequest());
    v1::StatusUpdate u;
    // The items are numbered from 1, so comparing each with the raised counter catches lost,
    // repeated and reordered ones.
    int n = 0;
    while (reader->Read(&u)) EXPECT_EQ(u.seq(), static_cast<uint64_t>(++n));
    grpc::Status st = reader->Finish();
    EXPECT_EQ(n, c.delivered);
    EXPECT_EQ(st.error_code(), c.code) << st.error_message();
    // Picks out the unreadable item: the caller sees INTERNAL although the backend reported OK.
    // The case with the backend's own INTERNAL error is left to the check below, which expects the
    // backend's text.
    if (c.code == grpc::StatusCode::INTERNAL && c.status.ok()) {
      EXPECT_EQ(st.error_message(), wire::decode(c.items.back(), probe)->text());
    }
    if (!c.status.ok()) { EXPECT_EQ(st.error_message(), c.status.error_message()); }
  }
}

// Changes of one repository reach the backend one at a time, in order; reads, other repositories
// and other clients run beside them.
TEST(Forward, OneChangePerRepositoryAtATime) {
  struct Case {
    const char* name;
    std::string first_path, first_request, second_path, second_request;
    // The most calls the backend may see open at once: 1 means that the second call has to wait
    // for the first, 2 that both must overlap.
    int max_in_flight;
  };
  v1::CloneRequest clone;
  clone.set_url("git://127.0.0.1/slow");
  clone.set_path("/tmp/elsewhere");
  v1::StatusRequest summary;
  summary.mutable_repo_id()->set_value("a");
  const std::string commit = "/gitclient.v1.RepositoryService/GitCommit";
  // Each row changes one thing about the pair: the repository, whether one call only reads, or the
  // client. The clone is ordered by its path, so it shares no key with the stage of "a". Two
  // changes that name no repository still wait for each other within one client.
  std::vector<Case> cases = {
      {"two changes of one repository", kStage, stage_request("a", "x"), commit, stage_request("a", "y"), 1},
      {"changes of two repositories", kStage, stage_request("a", "x"), kStage, stage_request("b", "x"), 2},
      {"a read beside a change of its repository", kStage, stage_request("a", "x"),
       "/gitclient.v1.RepositoryService/GetStatusSummary", summary.SerializeAsString(), 2},
      {"a change beside a clone", "/gitclient.v1.RepositoryService/CloneRepo", clone.SerializeAsString(), kStage,
       stage_request("a", "x"), 2},
      {"two reads of one repository", kEpoch, epoch_request("a"), kEpoch, epoch_request("a"), 2},
      {"changes naming no repository, one client", "/gitclient.v1.CredentialService/SaveCredential", "",
       "/gitclient.v1.CredentialService/DeleteCredential", "", 1},
      {"different clients on one channel", kStage, stage_request("a", "x"), "/gitclient.v1.HookService/RunHook", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each call waits for the other to arrive: long where both must meet, briefly where the
    // second must not come before the first is answered (a correct gateway passes either way).
    const auto partner_wait = c.max_in_flight == 2 ? std::chrono::milliseconds(60s) : std::chrono::milliseconds(500ms);
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    RawBackend backend([&](const BackendCall&) {
      std::unique_lock lk(mu);
      ++arrived;
      cv.notify_all();
      // Waiting releases the mutex, so a second handler can get in and count itself. That second
      // handler finds arrived at 2 and returns at once, even when the first has long since
      // answered.
      cv.wait_for(lk, partner_wait, [&] { return arrived >= 2; });
      return reply_with({""});
    });
    InProcessGateway gw(backend.address());
    auto ch = gw.channel();
    auto a = std::async(std::launch::async, [&] {
      std::string r;
      return raw_call(ch, c.first_path, c.first_request, &r);
    });
    // The second call starts only once the backend has recorded the first. Without this the two
    // could arrive in either order, and the checks on calls[0] and calls[1] would not hold.
    ASSERT_TRUE(wait_until([&] { return backend.calls().size() == 1; }, 10s));
    auto b = std::async(std::launch::async, [&] {
      std::string r;
      return raw_call(ch, c.second_path, c.second_request, &r);
    });
    EXPECT_TRUE(a.get().ok());
    EXPECT_TRUE(b.get().ok());
    // This is the actual check on ordering. Both calls are answered in either case, but a second
    // change let through too early would find the first handler still waiting and raise the
    // maximum to 2.
    EXPECT_EQ(backend.max_in_flight(), c.max_in_flight);
    auto calls = backend.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, c.first_path);
    EXPECT_EQ(calls[1].method, c.second_path);
  }
}

// Many changes of one repository sent at once are all answered, one reaching the backend at a time.
TEST(Forward, BurstOfChangesOfOneRepositoryGoesOneAtATime) {
  RawBackend backend([](const BackendCall&) { return reply_with({""}); });
  InProcessGateway gw(backend.address());
  grpc::GenericStub stub(gw.channel());
  constexpr int kCount = 50;
  // A ClientContext cannot be copied or moved and must stay in place until its call has ended, so
  // the growing vector holds pointers.
  std::vector<std::unique_ptr<grpc::ClientContext>> contexts;
  // Sized in full at the start, because the pending calls keep pointers to the elements and
  // growing the vectors would move them.
  std::vector<grpc::ByteBuffer> requests(kCount), replies(kCount);
  std::vector<std::promise<grpc::Status>> done(kCount);
  for (int i = 0; i < kCount; ++i) {
    contexts.push_back(std::make_unique<grpc::ClientContext>());
    grpc::Slice s(stage_request("a", std::to_string(i)));
    requests[i] = grpc::ByteBuffer(&s, 1);
    // The call returns at once and its status arrives later on another thread, through the promise
    // of the same index.
    stub.UnaryCall(contexts.back().get(), kStage, grpc::StubOptions(), &requests[i], &replies[i],
                   [&done, i](grpc::Status st) { done[i].set_value(st); });
    // The first call has to be at the backend before the others are sent, so that it is known to
    // be request "0". The order of the other 49 is not checked.
    if (i == 0) {
      ASSERT_TRUE(wait_until([&] { return backend.calls().size() == 1; }, 10s));
    }
  }
  // Waiting for all the answers also keeps the contexts and buffers alive until no call uses them.
  for (auto& d : done) EXPECT_TRUE(d.get_future().get().ok());
  auto calls = backend.calls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(backend.max_in_flight(), 1);
  EXPECT_EQ(calls[0].request, stage_request("a", "0"));
  // This is polled because a caller may have its answer a moment before the gateway has given up
  // the line. In the end no line may stay behind for a repository that has no calls.
  EXPECT_TRUE(wait_until([&] { return gw.forwarder().table().busy_lines() == 0; }, 10s));
}

// Callers of one key start in arrival order, each after the one before has left; other keys do not
// wait; a key with no caller left takes no room.
TEST(Forward, OrderedLinesStartEachKeyInArrivalOrder) {
  // The runner's single thread starts the callers that had to wait. It is declared before the
  // lines that refer to it, so it outlives them.
  TaskExecutor runner(1);
  OrderedLines lines(runner);
  std::mutex mu;
  std::vector<std::string> started;
  auto enter = [&](const std::string& key, const std::string& name) {
    lines.enter(key, [&, name](bool admitted) {
      std::lock_guard g(mu);
      // The callback runs once a caller's turn comes, or with false when it will not come. Both
      // outcomes go into the same list, so their order can be checked.
      started.push_back(admitted ? name : "refused " + name);
    });
  };
  auto seen = [&] {
    std::lock_guard g(mu);
    return started;
  };
  enter("a", "a1");
  enter("a", "a2");
  enter("b", "b1");
  enter("a", "a3");
  // Read without waiting: the first caller of a free key has already been started when enter
  // returns. a2 and a3 wait behind a1, while b1 has a key of its own.
  EXPECT_EQ(seen(), (std::vector<std::string>{"a1", "b1"}));
  lines.leave("a");
  // The next caller is started through the runner, on another thread, so the test has to wait for
  // it. The length goes from 2 to 3 and the last name is a2, not a3.
  ASSERT_TRUE(wait_until([&] { return seen().size() == 3; }, 10s));
  EXPECT_EQ(seen().back(), "a2");
  // Nobody waits for "b", so this leave starts no one, and the next name in the list must come
  // from "a".
  lines.leave("b");
  lines.leave("a");
  ASSERT_TRUE(wait_until([&] { return seen().size() == 4; }, 10s));
  EXPECT_EQ(seen().back(), "a3");
  lines.leave("a");
  // With a3 gone too, both keys have been dropped. The figure counts keys in use, not callers.
  EXPECT_EQ(lines.busy_keys(), 0u);
  // Once the runner has stopped, a waiting caller is told so instead of being left waiting.
  enter("c", "c1");
  enter("c", "c2");
  runner.stop();
  // The list is read straight after this call, so the refusal has to run inside leave itself; the
  // stopped runner can no longer deliver it.
  lines.leave("c");
  EXPECT_EQ(seen().back(), "refused c2");
}

TEST(Forward, OpenStreamDoesNotHoldTheLine) {
  RawBackend backend([](const BackendCall& call) {
    BackendReply r;
    if (call.method == "/gitclient.v1.RepositoryService/GetStatus") {
      r.messages = {status_update(1), status_update(2)};
      // The pause between the two items keeps the stream open long enough for the unary call to be
      // made in the middle of it.
      r.message_gap = 1500ms;
    } else {
      r.messages = {""};
    }
    return r;
  });
  InProcessGateway gw(backend.address());
  auto stub = v1::RepositoryService::NewStub(gw.channel());
  grpc::ClientContext sctx;
  auto reader = stub->GetStatus(&sctx, v1::StatusRequest());
  v1::StatusUpdate u;
  ASSERT_TRUE(reader->Read(&u));
  // The stream is open and waiting for its second item; a unary call on the same client goes through.
  std::string reply;
  EXPECT_TRUE(raw_call(gw.channel(), "/gitclient.v1.RepositoryService/GetConfig", "", &reply).ok());
  // Both calls have reached the backend while the stream has yet to deliver its second item to the
  // caller, which is read only afterwards.
  EXPECT_EQ(backend.calls().size(), 2u);
  ASSERT_TRUE(reader->Read(&u));
  EXPECT_EQ(u.seq(), 2u);
  EXPECT_FALSE(reader->Read(&u));
  EXPECT_TRUE(reader->Finish().ok());
}

// A history entry whose summary makes it about `bytes` long, numbered by its timestamp.
std::string big_entry(int64_t n, std::size_t bytes) {
  v1::HistoryEntry e;
  e.set_timestamp(n);
  e.set_summary(std::string(bytes, 's'));
  return e.SerializeAsString();
}

// Entries far larger than the transport windows, to a caller that stops now and then: all arrive
// whole, in order, then the backend's status.
TEST(Forward, StreamToASlowReaderKeepsEveryMessageInOrder) {
  constexpr int kCount = 300;
  std::vector<std::string> items;
  // 300 entries of 48 KiB come to about 14 MiB. The timestamps start at 1 to match the reader's
  // counter.
  for (int i = 1; i <= kCount; ++i) items.push_back(big_entry(i, 48 * 1024));
  // An unusual final status with its own text shows that the ending was passed on from the backend
  // and not made up on the way.
  RawBackend backend(
      [&](const BackendCall&) { return reply_with(items, grpc::Status(grpc::StatusCode::ABORTED, "after the last")); });
  InProcessGateway gw(backend.address());
  auto stub = v1::RepositoryService::NewStub(gw.channel());
  grpc::ClientContext ctx;
  auto reader = stub->GetHistory(&ctx, v1::HistoryRequest());
  v1::HistoryEntry e;
  int n = 0;
  while (reader->Read(&e)) {
    ++n;
    // The counter checks order and completeness together: a missing entry would shift the later
    // timestamps away from n.
    EXPECT_EQ(e.timestamp(), n);
    EXPECT_EQ(e.summary().size(), 48u * 1024);
    // The caller falls behind: the backend's messages pile up on the way meanwhile.
    if (n % 50 == 1) std::this_thread::sleep_for(20ms);
  }
  grpc::Status st = reader->Finish();
  EXPECT_EQ(n, kCount);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::ABORTED);
  EXPECT_EQ(st.error_message(), "after the last");
}

// A caller that leaves mid-stream cancels the backend's call, whether the backend was pausing
// or far ahead of the caller, and the client's next call goes through.
TEST(Forward, CallerCancellingMidStreamCancelsTheBackend) {
  struct Case {
    const char* name;
    int count;
    std::size_t bytes;
    std::chrono::milliseconds gap;
  };
  // Neither stream can be over when the caller leaves after two messages. The first would last
  // about 20 s, 100 messages 200 ms apart, well beyond the 5 s allowed below for the cancellation
  // to show. The second has about 47 MiB to send, far more than the caller takes.
  std::vector<Case> cases = {
      {"backend pausing between messages", 100, 16, 200ms},
      {"backend far ahead of the caller", 1000, 48 * 1024, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawBackend backend([&](const BackendCall& call) {
      BackendReply r;
      // Only the history call gets the long stream. The call made after the cancellation needs a
      // short, complete answer.
      if (call.method == "/gitclient.v1.RepositoryService/GetHistory") {
        for (int i = 1; i <= c.count; ++i) r.messages.push_back(big_entry(i, c.bytes));
        r.message_gap = c.gap;
      } else {
        r.messages = {""};
      }
      return r;
    });
    InProcessGateway gw(backend.address());
    auto stub = v1::RepositoryService::NewStub(gw.channel());
    {
      grpc::ClientContext ctx;
      auto reader = stub->GetHistory(&ctx, v1::HistoryRequest());
      v1::HistoryEntry e;
      ASSERT_TRUE(reader->Read(&e));
      ASSERT_TRUE(reader->Read(&e));
      EXPECT_EQ(e.timestamp(), 2);
      ctx.TryCancel();
      // Messages that arrived before the cancellation may still be handed out, so the reads go on
      // until one fails; then Finish can report the final status.
      while (reader->Read(&e)) {}
      EXPECT_EQ(reader->Finish().error_code(), grpc::StatusCode::CANCELLED);
    }
    // The cancellation travels through the gateway to the backend, so it may show there some time
    // after the caller has already finished.
    EXPECT_TRUE(wait_until([&] { return backend.cancelled() == 1; }, 5s));
    std::string reply;
    EXPECT_TRUE(raw_call(gw.channel(), "/gitclient.v1.RepositoryService/GetConfig", "", &reply).ok());
  }
}

TEST(Forward, CallerLeavingWhileQueuedNeverReachesTheBackend) {
  // The shared future holds back only the request marked "slow"; other requests are answered at
  // once. The test decides when the slow one ends, so it needs no guess about timing.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  RawBackend backend([released](const BackendCall& call) {
    if (call.request == stage_request("r", "slow")) released.wait();
    return reply_with({""});
  });
  InProcessGateway gw(backend.address());
  auto ch = gw.channel();
  auto slow = std::async(std::launch::async, [&] {
    std::string r;
    return raw_call(ch, kStage, stage_request("r", "slow"), &r);
  });
  // The slow call must hold the line of "r" before the next one is sent, or that one might not
  // have to wait.
  ASSERT_TRUE(wait_until([&] { return backend.calls().size() == 1; }, 5s));

  grpc::GenericStub stub(ch);
  {
    grpc::ClientContext ctx;
    // The deadline runs out while the call still waits in the gateway, as the slow call cannot end
    // before release is set.
    ctx.set_deadline(std::chrono::system_clock::now() + 200ms);
    grpc::Slice s(stage_request("r", "queued"));
    grpc::ByteBuffer req(&s, 1), resp;
    std::promise<grpc::Status> done;
    stub.UnaryCall(&ctx, kStage, grpc::StubOptions(), &req, &resp, [&](grpc::Status st) { done.set_value(st); });
    EXPECT_EQ(done.get_future().get().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  }
  // The gateway's copy of the deadline starts when the request arrives, so it learns of the
  // departure a little after the caller; the line is freed only once it has.
  EXPECT_TRUE(wait_until([&] { return gw.forwarder().table().callers_left_unstarted() == 1; }, 10s));
  // Released only after the gateway has counted the departure. If the slow call ended sooner, the
  // queued one could get its turn and reach the backend.
  release.set_value();
  EXPECT_TRUE(slow.get().ok());
  std::string reply;
  EXPECT_TRUE(raw_call(ch, kStage, stage_request("r", "next"), &reply).ok());
  auto calls = backend.calls();
  // The two calls are "slow" and "next". The third request, "queued", must not appear, and its
  // place in the line must not hold up the one behind it.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].request, stage_request("r", "next"));
}

// Here the caller that leaves has already reached the backend. Its departure has to free the line
// by itself, without waiting for the backend's answer.
TEST(Forward, CallerLeavingDuringTheExchangeFreesTheLineAtOnce) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  RawBackend backend([released](const BackendCall& call) {
    if (call.request == stage_request("r", "slow")) released.wait();
    return reply_with({""});
  });
  InProcessGateway gw(backend.address());
  auto ch = gw.channel();
  grpc::GenericStub stub(ch);
  grpc::ClientContext ctx;
  // The handler blocks until release is set, so this call can end only through its deadline.
  ctx.set_deadline(std::chrono::system_clock::now() + 300ms);
  grpc::Slice s(stage_request("r", "slow"));
  grpc::ByteBuffer req(&s, 1), resp;
  std::promise<grpc::Status> done;
  stub.UnaryCall(&ctx, kStage, grpc::StubOptions(), &req, &resp, [&](grpc::Status st) { done.set_value(st); });
  EXPECT_EQ(done.get_future().get().error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  // The backend's handler is still blocked, yet the next call reaches it.
  std::string reply;
  // Same repository and method as the blocked call, so this one could not pass if the line were
  // still held.
  EXPECT_TRUE(raw_call(ch, kStage, stage_request("r", "next"), &reply).ok());
  EXPECT_TRUE(wait_until([&] { return backend.cancelled() == 1; }, 5s));
  // Comes last on purpose: set any earlier, the slow handler could finish by itself and the checks
  // above would prove nothing. The handler needs it to return at all.
  release.set_value();
}

TEST(Forward, UnreachableBackendFailsWithTheTransportStatus) {
  // The gateway starts although nothing listens at the address; the failure shows only when a call
  // is made.
  InProcessGateway gw("http://127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port()));
  // The second round shows that an earlier failure leaves the client in a state where the next
  // call again gets UNAVAILABLE and does not hang.
  for (int i = 0; i < 2; ++i) {
    std::string reply;
    EXPECT_EQ(raw_call(gw.channel(), kEpoch, epoch_request("r"), &reply).error_code(), grpc::StatusCode::UNAVAILABLE);
  }
}

}  // namespace
}  // namespace ostrel::gateway::test
