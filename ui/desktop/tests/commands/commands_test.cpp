// The command frame, dispatcher and push streams, against in-process gRPC servers and scripted
// message sources.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "commands/clients.h"
#include "commands/dispatcher.h"
#include "commands/handlers.h"
#include "commands/frame.h"
#include "commands/streams.h"
#include "ostrel/common/rpc/status.h"
#include "ostrel/common/testing/temp_dir.h"
#include "support/support.h"

namespace ostrel::desktop::commands {
namespace {

using namespace std::chrono_literals;

// ---- argument texts --------------------------------------------------------------------------

TEST(Args, ErrorTextsNameKeyCommandAndReason) {
  const std::string cmd = "rpc_get_ahead_behind";
  auto prefix = [&](const std::string& key) { return "invalid args `" + key + "` for command `" + cmd + "`: "; };
  struct Case {
    const char* args;
    std::function<Error(Args&)> read;
    std::string expected;
  };
  // A read that wrongly succeeds gives back a default Error, so the case fails on its message text
  // instead of reaching for an error that is not there.
  auto text = [](Args& a) {
    auto r = a.text("repoId");
    return r ? Error{} : r.error();
  };
  auto u32 = [](Args& a) {
    auto r = a.u32("limit");
    return r ? Error{} : r.error();
  };
  auto i64 = [](Args& a) {
    auto r = a.i64("limit");
    return r ? Error{} : r.error();
  };
  auto opt = [](Args& a) {
    auto r = a.optional_u32("limit");
    return r ? Error{} : r.error();
  };
  // The texts separate a wrong JSON type from a right type out of range. 2.0 is refused as a type
  // although it is whole, and 1e3 is quoted as 1000.0 because the message shows the parsed number,
  // not the sent text. 4294967296 is 2^32, one past the largest u32, and 9223372036854775808 is
  // 2^63, one past the largest i64, so both are integers with an invalid value.
  std::vector<Case> cases = {
      {R"({})", text, prefix("repoId") + "command rpc_get_ahead_behind missing required key repoId"},
      {R"({"repoId":5})", text, prefix("repoId") + "invalid type: integer `5`, expected a string"},
      {R"({"repoId":null})", text, prefix("repoId") + "invalid type: null, expected a string"},
      {R"({"repoId":true})", text, prefix("repoId") + "invalid type: boolean `true`, expected a string"},
      {R"({"repoId":{}})", text, prefix("repoId") + "invalid type: map, expected a string"},
      {R"({"limit":2.0})", u32, prefix("limit") + "invalid type: floating point `2.0`, expected u32"},
      {R"({"limit":1e3})", u32, prefix("limit") + "invalid type: floating point `1000.0`, expected u32"},
      {R"({"limit":-1})", u32, prefix("limit") + "invalid value: integer `-1`, expected u32"},
      {R"({"limit":4294967296})", u32, prefix("limit") + "invalid value: integer `4294967296`, expected u32"},
      {R"({"limit":9223372036854775808})", i64,
       prefix("limit") + "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"limit":"7"})", opt, prefix("limit") + "invalid type: string \"7\", expected u32"},
  };
  for (const auto& c : cases) {
    Json args = Json::parse(c.args);
    Args a(args, cmd);
    EXPECT_EQ(c.read(a).message, c.expected) << c.args;
  }
}

TEST(Args, OptionalNullIsAbsentAndExtraKeysAreIgnored) {
  Json args = Json::parse(R"({"limit":null,"other":1,"repoId":"r","max":4294967295})");
  Args a(args, "rpc_x");
  // The arrow goes through the result first and then asks the optional inside, so the read itself
  // has to succeed. A null value and a missing key both end as an empty optional, not as a type
  // error.
  EXPECT_FALSE(a.optional_u32("limit")->has_value());
  EXPECT_FALSE(a.optional_text("absent")->has_value());
  EXPECT_EQ(*a.text("repoId"), "r");
  // The upper bounds are inclusive: 4294967295 is 2^32 - 1 and 18446744073709551615 is 2^64 - 1.
  // The second does not fit a signed 64-bit integer, so it must stay unsigned from parsing to
  // reading.
  EXPECT_EQ(*a.u32("max"), 4294967295u);
  Json big = Json::parse(R"({"n":18446744073709551615})");
  EXPECT_EQ(*Args(big, "rpc_x").u64("n"), 18446744073709551615ull);
}

// ---- status text -----------------------------------------------------------------------------

TEST(StatusText, CodeNameQuotedMessageDetailsAndMetadata) {
  // The message holds a real newline, a single backslash and a real tab. Each must come out as a
  // two-character escape, which keeps the whole status text on one line.
  EXPECT_EQ(status_text(grpc::Status(grpc::StatusCode::NOT_FOUND, "repo \"x\"\nnot\\found\t!")),
            R"(status: NotFound, message: "repo \"x\"\nnot\\found\t!", details: [], metadata: {})");
  // The details are raw bytes, built with an explicit length, and are printed as unsigned
  // decimals: 0xff becomes 255, not -1.
  CallFailure f{grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "m", std::string("\x01\xff", 2)), {{"k", "v"}}};
  EXPECT_EQ(status_text(f), R"(status: Unauthenticated, message: "m", details: [1, 255], metadata: {"k": "v"})");
  EXPECT_EQ(status_code_name(grpc::StatusCode::OUT_OF_RANGE), "OutOfRange");
  // A control character without a short escape is written as its hex code in braces.
  EXPECT_EQ(quote_message(std::string("a\x01", 2)), R"("a\u{1}")");
}

// ---- dispatcher ------------------------------------------------------------------------------

struct Collected {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, Answer>> answers;
  Responder responder(std::string tag) {
    return Responder([this, tag](Answer a) {
      std::lock_guard l(mu);
      answers.emplace_back(tag, std::move(a));
      cv.notify_all();
    });
  }
  bool wait_for(std::size_t n) {
    std::unique_lock l(mu);
    return cv.wait_for(l, 10s, [&] { return answers.size() >= n; });
  }
};

TEST(Dispatcher, TableHoldsEveryNameOnceWithinItsLengths) {
  std::set<std::string_view> unique;
  for (const Command& c : command_table()) unique.insert(c.name);
  // The set drops repeated names and the table does not, so the two equal counts together prove
  // that no name is listed twice. Adding or removing a command means changing both numbers.
  EXPECT_EQ(unique.size(), 165u);
  EXPECT_EQ(command_table().size(), 165u);
  for (auto n : unique) {
    EXPECT_GE(n.size(), 9u);
    EXPECT_LE(n.size(), 37u);
  }
  EXPECT_TRUE(is_command_name("rpc_submodule_add"));
}

TEST(Dispatcher, NearMissNamesAnswerNotFoundWithTheNameAsSent) {
  AppState app;
  ostrel::TaskExecutor tasks{ostrel::TaskExecutor::kUnbounded};
  app.tasks = &tasks;
  Dispatcher d(app);
  std::atomic<int> ran{0};
  // Adding a handler succeeds for a name in the command table and is refused for a name outside
  // it, as the next check shows. A misspelt registration is therefore visible in the return value.
  ASSERT_TRUE(d.add("rpc_stage", [&](AppState&, CommandRequest r) {
    ++ran;
    r.responder.ok(nullptr);
  }));
  EXPECT_FALSE(d.add("rpc_not_a_command", [](AppState&, CommandRequest) {}));
  // The names differ from the registered one by case, a trailing space or a missing last letter,
  // or are empty, or are 38 characters long, one more than the longest table name may be. The last
  // is simply a name for which no handler was added here. Matching has to be exact: no trimming
  // and no case folding.
  for (std::string name :
       std::vector<std::string>{"RPC_STAGE", "rpc_stage ", "rpc_stag", "", std::string(38, 'a'), "rpc_stash"}) {
    Collected c;
    CommandRequest req{name, Json::object(), c.responder(name)};
    EXPECT_FALSE(d.dispatch(req)) << name;
  }
  // Two spaces stand before "not found": one belongs to the name as sent, the other to the
  // sentence.
  EXPECT_EQ(not_found_text("rpc_stage "), "Command rpc_stage  not found");
  Collected c;
  CommandRequest a{"rpc_stage", Json::object(), c.responder("a")};
  CommandRequest b{"rpc_stage", Json::object(), c.responder("b")};
  EXPECT_TRUE(d.dispatch(a));
  EXPECT_TRUE(d.dispatch(b));
  // Handlers run as tasks after dispatch returns, so the answers may be read without the lock only
  // once the executor is idle.
  tasks.wait_idle();
  ASSERT_EQ(c.answers.size(), 2u);
  EXPECT_EQ(ran, 2);
  // The two tasks may finish in either order, so the tags are compared as a set.
  std::set<std::string> tags{c.answers[0].first, c.answers[1].first};
  EXPECT_EQ(tags, (std::set<std::string>{"a", "b"}));
}

TEST(Responder, AnswersOnlyOnce) {
  Collected c;
  Responder r = c.responder("x");
  Responder copy = r;
  r.ok(1);
  // The first answer wins. A failure reported after a success is dropped without reaching the
  // callback, so the caller gets one result per request.
  r.fail(invalid_argument_failure("again"));
  EXPECT_EQ(c.answers.size(), 1u);
}

// ---- frame against a real server -------------------------------------------------------------

// A repository service on a Unix socket whose epoch answer the test scripts.
class EpochService final : public v1::RepositoryService::Service {
 public:
  // Runs on a server thread for each epoch call. When it is not set, the call answers OK with a
  // default response.
  std::function<grpc::Status(const v1::GetRepoEpochRequest&, v1::GetRepoEpochResponse*)> handler;
  std::atomic<int> in_flight{0}, max_in_flight{0};
  std::function<void(const v1::StageRequest&)> stage;
  grpc::Status GitStage(grpc::ServerContext*, const v1::StageRequest* req, v1::StageResponse*) override {
    // The hook may block, which keeps the client's call open for as long as the test wants. The
    // reply is OK whatever the hook does.
    if (stage) stage(*req);
    return grpc::Status::OK;
  }
  grpc::Status GetRepoEpoch(grpc::ServerContext*, const v1::GetRepoEpochRequest* req,
                            v1::GetRepoEpochResponse* out) override {
    int now = ++in_flight;
    int prev = max_in_flight.load();
    // Raises the peak without a lock. A failed exchange reloads prev with the current peak, so the
    // loop ends either when this call has stored its count or when another call has already stored
    // one at least as high.
    while (now > prev && !max_in_flight.compare_exchange_weak(prev, now)) {}
    grpc::Status st = handler ? handler(*req, out) : grpc::Status::OK;
    --in_flight;
    return st;
  }
};

// Serves one service on a Unix socket for the lifetime of the object. The service is not owned, so
// it must be declared before the server and outlive it. Shutdown without a deadline waits for
// running calls, so a handler still blocked at that point would hold up the destructor.
struct UnixServer {
  explicit UnixServer(const std::filesystem::path& socket, grpc::Service* service) {
    grpc::ServerBuilder b;
    b.AddListeningPort("unix:" + socket.string(), grpc::InsecureServerCredentials());
    b.RegisterService(service);
    server = b.BuildAndStart();
  }
  ~UnixServer() { server->Shutdown(); }
  std::unique_ptr<grpc::Server> server;
};

// Makes one read call through the command frame. The result is a variant holding either the
// response, at index 0, or a CallFailure.
CallResult<v1::GetRepoEpochResponse> epoch(AppClient<v1::RepositoryService>& client, const std::string& id = "r") {
  v1::GetRepoEpochRequest req;
  req.mutable_repo_id()->set_value(id);
  return unary_call(client, &v1::RepositoryService::Stub::GetRepoEpoch, req);
}

// A change held up in the service (a long clone or fetch) holds up neither reads nor another
// repository's changes; a later change of the same repository waits for it, in arrival order.
TEST(Frame, OnlyOneRepositorysChangesWaitForEachOther) {
  testing::TempDir dir;
  EpochService service;
  std::mutex mu;
  std::condition_variable cv;
  bool held = false, released = false;
  std::vector<std::string> arrived;
  std::atomic<int> r1_in_flight{0}, r1_max{0};
  service.stage = [&](const v1::StageRequest& req) {
    const std::string key = req.repo_id().value() + ":" + req.paths(0);
    // For r1 the increment gives at least 1, so 0 marks a request for another repository. The same
    // value decides below whether the counter has to be lowered again.
    int now = req.repo_id().value() == "r1" ? ++r1_in_flight : 0;
    r1_max = std::max(r1_max.load(), now);
    std::unique_lock lock(mu);
    arrived.push_back(key);
    if (req.paths(0) == "hold") {
      held = true;
      cv.notify_all();
      // Waiting releases the mutex, so the r2 change can enter this hook and record its arrival
      // while the r1 change is still held.
      cv.wait(lock, [&] { return released; });
    }
    lock.unlock();
    if (now) --r1_in_flight;
  };
  UnixServer server(dir.path / "g.sock", &service);
  Clients clients =
      Clients::over(grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
  auto stage = [&](const std::string& repo, const std::string& path) {
    v1::StageRequest req;
    req.mutable_repo_id()->set_value(repo);
    req.add_paths(path);
    auto r = unary_call(*clients.repository, &v1::RepositoryService::Stub::GitStage, req);
    return std::holds_alternative<v1::StageResponse>(r);
  };
  // The async policy forces a thread of its own. A deferred call would not start until get, and
  // the wait for the held flag would run out.
  auto long_change = std::async(std::launch::async, [&] { return stage("r1", "hold"); });
  {
    // Nothing else is sent until the service has the first change in hand. Otherwise the later r1
    // change could arrive first and the order under test would be a matter of luck.
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 60s, [&] { return held; }));
  }
  auto later_change = std::async(std::launch::async, [&] { return stage("r1", "after"); });
  // A deadline, not a pause: each answers at once unless it waits for the held change.
  auto read = std::async(std::launch::async, [&] {
    return std::holds_alternative<v1::GetRepoEpochResponse>(epoch(*clients.repository, "r1"));
  });
  ASSERT_EQ(read.wait_for(60s), std::future_status::ready) << "a read waited for a change";
  EXPECT_TRUE(read.get());
  auto other = std::async(std::launch::async, [&] { return stage("r2", "x"); });
  ASSERT_EQ(other.wait_for(60s), std::future_status::ready) << "another repository waited";
  EXPECT_TRUE(other.get());
  {
    // The check and the release share one lock, so no arrival can be recorded between them and be
    // mistaken for one that overtook the held change.
    std::lock_guard lock(mu);
    EXPECT_EQ(std::count(arrived.begin(), arrived.end(), "r1:after"), 0) << "a change overtook the held one";
    released = true;
  }
  cv.notify_all();
  EXPECT_TRUE(long_change.get());
  EXPECT_TRUE(later_change.get());
  // The order is fully determined: hold arrives first, r2:x arrives and answers while it is held,
  // and r1:after can enter only once the hold has been released.
  EXPECT_EQ(arrived, (std::vector<std::string>{"r1:hold", "r2:x", "r1:after"}));
  // The peak of 1 shows that the two r1 changes were never inside the service together, which the
  // arrival order alone would not prove.
  EXPECT_EQ(r1_max, 1);
}

TEST(Frame, GatewayDownAnswersNotReadyAndARestartedOneWorks) {
  testing::TempDir dir;
  auto socket = dir.path / "g.sock";
  // The channel is made before any server listens, which works because gRPC connects lazily. The
  // same clients are used to the end of the test, so each recovery below comes from the channel
  // connecting again and not from a new one.
  Clients clients = Clients::over(grpc::CreateChannel("unix:" + socket.string(), grpc::InsecureChannelCredentials()));
  auto down = epoch(*clients.repository);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(down));
  // A call that never reached a service is reported with the code Unknown and this fixed opening.
  // The rest of the message comes from the transport and is left unchecked.
  EXPECT_THAT(status_text(std::get<CallFailure>(down)),
              ::testing::StartsWith("status: Unknown, message: \"Service was not ready: "));
  EpochService service;
  service.handler = [](const auto&, auto* out) {
    out->set_timestamp(9);
    return grpc::Status::OK;
  };
  {
    UnixServer server(socket, &service);
    auto up = epoch(*clients.repository);
    // The streamed text is evaluated only when the assertion fails. On success the variant holds a
    // response, and taking the failure from it would throw.
    ASSERT_TRUE(std::holds_alternative<v1::GetRepoEpochResponse>(up)) << status_text(std::get<CallFailure>(up));
    EXPECT_EQ(std::get<0>(up).timestamp(), 9);
  }
  // Clears the path so that the second server can bind to it. The call returns false, without
  // throwing, if the file is already gone.
  std::filesystem::remove(socket);
  auto again = epoch(*clients.repository);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(again));
  {
    UnixServer server(socket, &service);
    auto up = epoch(*clients.repository);
    ASSERT_TRUE(std::holds_alternative<v1::GetRepoEpochResponse>(up)) << status_text(std::get<CallFailure>(up));
  }
}

TEST(Frame, ServiceStatusReachesTheTextUnchanged) {
  testing::TempDir dir;
  EpochService service;
  service.handler = [](const auto&, auto*) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown repository \"r\"");
  };
  UnixServer server(dir.path / "g.sock", &service);
  Clients clients =
      Clients::over(grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
  auto r = epoch(*clients.repository);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(r));
  // The text is compared only up to the opening brace of the metadata, since a real call may carry
  // entries that the test does not control.
  EXPECT_THAT(
      status_text(std::get<CallFailure>(r)),
      ::testing::StartsWith(R"(status: NotFound, message: "unknown repository \"r\"", details: [], metadata: {)"));
}

// A generic server that answers any method with the given raw messages and status.
class RawService final : public grpc::CallbackGenericService {
 public:
  std::vector<std::string> messages;
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext*) override {
    // Drives one call and owns itself. The constructor starts reading the request, OnReadDone
    // leads to next, and each finished write leads to next again until the messages run out and
    // the call finishes with OK.
    struct Reactor : grpc::ServerGenericBidiReactor {
      explicit Reactor(RawService* s) : s(s) { StartRead(&in); }
      void OnReadDone(bool) override { next(); }
      void next() {
        if (i < s->messages.size()) {
          // The buffer is a member because gRPC uses it until OnWriteDone, long after this
          // function has returned. The slice may be a temporary, since the buffer keeps its own
          // reference to the data.
          out = grpc::ByteBuffer(&*std::make_unique<grpc::Slice>(s->messages[i]), 1);
          ++i;
          StartWrite(&out);
        } else {
          Finish(grpc::Status::OK);
        }
      }
      void OnWriteDone(bool) override { next(); }
      // OnDone is the last callback gRPC makes on a reactor, so this is the point where it can
      // delete itself.
      void OnDone() override { delete this; }
      RawService* s;
      grpc::ByteBuffer in, out;
      std::size_t i = 0;
    };
    return new Reactor(this);
  }
};

TEST(Frame, ReplyWithoutMessageAndOversizedReply) {
  testing::TempDir dir;
  RawService raw;
  grpc::ServerBuilder b;
  b.AddListeningPort("unix:" + (dir.path / "g.sock").string(), grpc::InsecureServerCredentials());
  b.RegisterCallbackGenericService(&raw);
  // Lifts the server's own send limit, so the large reply really leaves the server and it is the
  // client side that refuses it.
  b.SetMaxSendMessageSize(-1);
  auto server = b.BuildAndStart();
  Clients clients = Clients::over(grpc::CreateCustomChannel(
      "unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials(), default_channel_arguments()));
  // The message list is still empty, so the server finishes with OK and no reply. For a unary call
  // that is a failure, not a default response.
  auto none = epoch(*clients.repository);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(none));
  EXPECT_THAT(status_text(std::get<CallFailure>(none)),
              ::testing::StartsWith(R"(status: Internal, message: "Missing response message.")"));
  v1::GetRepoEpochResponse big;
  big.set_timestamp(1);
  std::string bytes = big.SerializeAsString();
  // The extra bytes carry a proper tag and length, so the whole still parses as a response with an
  // unknown field. Size is then the only reason for the call to fail.
  bytes += std::string("\x1a\x81\x80\x80\x02", 5) + std::string(4 * 1024 * 1024 + 1, 'x');  // unknown field 3, 4 MiB+1
  // The list is replaced between calls, when no reactor is reading it.
  raw.messages = {bytes};
  auto over = epoch(*clients.repository);
  ASSERT_TRUE(std::holds_alternative<CallFailure>(over));
  EXPECT_EQ(std::get<CallFailure>(over).status.error_code(), grpc::StatusCode::OUT_OF_RANGE);
  server->Shutdown();
}

TEST(Clients, GatewayAddressBecomesAUri) {
  struct Case {
    const char* value;
    // The URI expected after outer blanks and a trailing slash are removed and http is put in
    // front of an address without a scheme. Null marks a value that must be refused: " / " is left
    // with nothing after trimming, just like the empty string.
    const char* uri;
  } cases[] = {{"127.0.0.1:59645/", "http://127.0.0.1:59645"},
               {" https://127.0.0.1:9000 ", "https://127.0.0.1:9000"},
               {"[::1]:7000", "http://[::1]:7000"},
               {"", nullptr},
               {" / ", nullptr}};
  for (const auto& c : cases) {
    auto r = gateway_uri(c.value);
    if (c.uri) {
      ASSERT_TRUE(r.ok()) << c.value;
      EXPECT_EQ(*r, c.uri);
    } else {
      ASSERT_FALSE(r.ok()) << c.value;
      EXPECT_EQ(r.error().message, "invalid URI");
    }
  }
}

// ---- status stream ---------------------------------------------------------------------------

template <class Msg>
struct ScriptedSource : MessageSource<Msg> {
  std::deque<Msg> items;
  // How the stream ends once the items are used up. The default is a plain end, and a test sets an
  // error status here to make the stream break off.
  grpc::Status end = grpc::Status::OK;
  bool next(Msg& out) override {
    // False means that the stream is over, whether well or badly; finish tells which.
    if (items.empty()) return false;
    out = std::move(items.front());
    items.pop_front();
    return true;
  }
  CallFailure finish() override { return CallFailure{end, {}}; }
};

// Records what the page would have received. An emit that is made to fail leaves no event behind,
// so the list holds delivered events only.
struct RecordingSink : EventSink {
  std::vector<std::pair<std::string, Json>> events;
  int fail_emits = 0;  // the next n emits fail
  Result<> emit(std::string_view name, const Json& payload) override {
    if (fail_emits > 0) {
      --fail_emits;
      return Error{ErrorCode::kUnavailable, "window gone"};
    }
    events.emplace_back(std::string(name), payload);
    return success();
  }
};

// Sets just the path, the staged flag and the change kind. The other fields keep their defaults
// and stay out of the JSON, which keeps the expected texts below short.
StatusChangePayload rec(std::string path, bool staged = false, int change = 2) {
  StatusChangePayload p;
  p.path = std::move(path);
  p.staged = staged;
  p.change = change;
  return p;
}

// Uses one fixed repository, so successive updates are compared with each other. Files are marked
// as tracked, and that key is written only when it is false.
v1::StatusUpdate update(std::uint64_t seq, const std::vector<std::pair<std::string, bool>>& files) {
  v1::StatusUpdate u;
  u.mutable_repo_id()->set_value("r");
  u.set_seq(seq);
  for (const auto& [path, staged] : files) {
    auto* c = u.add_changes();
    c->mutable_path()->set_raw(path);
    c->set_staged(staged);
    c->set_tracked(true);
    c->set_change(v1::FileChangeKind(2));
  }
  return u;
}

TEST(StatusStream, ChangeRecordKeysAndPresence) {
  v1::FileChange c;
  c.mutable_path()->set_raw("a.txt");
  // A lone 0xff byte is not valid UTF-8, and the expected record has no fromPath key at all.
  c.mutable_from_path()->set_raw(std::string("\xff", 1));
  c.set_change(v1::FileChangeKind(4));
  c.set_tracked(false);
  EXPECT_EQ(to_json(map_status_change_payload(c)).dump(),
            R"({"path":"a.txt","change":4,"staged":false,"tracked":false})");
  // The opposite case: an unset path becomes an empty string, a change kind without a known name
  // passes through as its number, a negative count is kept, and tracked is left out because it is
  // true.
  v1::FileChange d;
  d.mutable_from_path()->set_raw("old");
  d.set_tracked(true);
  d.set_conflicted(true);
  d.set_additions(3);
  d.set_deletions(-1);
  d.set_binary(true);
  d.set_change(v1::FileChangeKind(99));
  EXPECT_EQ(
      to_json(map_status_change_payload(d)).dump(),
      R"({"path":"","fromPath":"old","change":99,"staged":false,"conflicted":true,"additions":3,"deletions":-1,"binary":true})");
}

TEST(StatusStream, GroupingSortsEachPathAndKeepsDuplicates) {
  auto a1 = rec("a", true), a2 = rec("a", false), a3 = rec("a", false);
  a3.from_path = "z";
  auto set = group_status_changes_by_path({a1, rec("b"), a3, a2, a2});
  ASSERT_EQ(set.size(), 2u);
  // Within a path, unstaged records come before staged ones and a record without a from path
  // before one that has it. The repeated a2 stays twice. This fixed order lets two sets compare
  // equal however the service ordered its records, as the next check shows.
  EXPECT_EQ(set["a"], (std::vector<StatusChangePayload>{a2, a2, a3, a1}));
  EXPECT_EQ(group_status_changes_by_path({a1, a2}), group_status_changes_by_path({a2, a1}));
}

TEST(StatusStream, DifferenceTable) {
  struct Case {
    const char* name;
    std::vector<StatusChangePayload> before;  // empty optional = no previous entry
    // Tells no previous entry from a previous entry with no files. The before list is empty in
    // both cases.
    bool has_before;
    std::vector<StatusChangePayload> now;
    std::string expected;
  };
  // Same path and staged flag as a plain b record, with only the additions differing, so the
  // comparison has to look at whole records.
  auto mod = rec("b");
  mod.additions = 5;
  // The cases follow one rule: the event is whole when there is no previous entry, or when no path
  // stayed the same and none was removed. Otherwise it is a difference. From {a staged} to {a, b}
  // nothing is kept or removed, so it is whole; from {x} to {a, b} the removal of x makes it a
  // difference. Changes and removed paths are sorted, and removedPaths is left out when there are
  // none.
  std::vector<Case> cases = {
      {"first update is whole",
       {},
       false,
       {rec("a")},
       R"({"repoId":"r","seq":3,"changes":[{"path":"a","change":2,"staged":false}],"headRef":"main","replace":true})"},
      {"identical is an empty difference",
       {rec("a")},
       true,
       {rec("a")},
       R"({"repoId":"r","seq":3,"changes":[],"headRef":"main","replace":false})"},
      {"clean after clean is whole",
       {},
       true,
       {},
       R"({"repoId":"r","seq":3,"changes":[],"headRef":"main","replace":true})"},
      {"clean after changes removes every path",
       {rec("b"), rec("a")},
       true,
       {},
       R"({"repoId":"r","seq":3,"changes":[],"headRef":"main","replace":false,"removedPaths":["a","b"]})"},
      {"a removed path makes a difference",
       {rec("x")},
       true,
       {rec("b"), rec("a")},
       R"({"repoId":"r","seq":3,"changes":[{"path":"a","change":2,"staged":false},{"path":"b","change":2,"staged":false}],"headRef":"main","replace":false,"removedPaths":["x"]})"},
      {"every path changed, none removed, is whole",
       {rec("a", true)},
       true,
       {rec("a"), rec("b")},
       R"({"repoId":"r","seq":3,"changes":[{"path":"a","change":2,"staged":false},{"path":"b","change":2,"staged":false}],"headRef":"main","replace":true})"},
      {"one record of a path changes: both records of it",
       {rec("b", true), rec("b"), rec("c")},
       true,
       {rec("c"), rec("b", true), mod},
       R"({"repoId":"r","seq":3,"changes":[{"path":"b","change":2,"staged":false,"additions":5},{"path":"b","change":2,"staged":true}],"headRef":"main","replace":false})"},
  };
  for (const auto& c : cases) {
    StatusEventCache cache;
    if (c.has_before) cache.entries["r"] = group_status_changes_by_path(c.before);
    EXPECT_EQ(build_status_event_payload(cache, "r", 3, c.now, "main").dump(), c.expected) << c.name;
    // The cache must hold the new set after both kinds of event, since the next update is compared
    // with it.
    EXPECT_EQ(cache.entries["r"], group_status_changes_by_path(c.now)) << c.name;
  }
}

TEST(StatusStream, SequenceRunTakesAndDrops) {
  AppState app;
  RecordingSink sink;
  app.events = &sink;
  ScriptedSource<v1::StatusUpdate> src;
  // After 5, the 3 is older and the second 5 is a repeat, so both are dropped, and 6 is taken. The
  // 1 is taken although it is lower, as a numbering that starts over, and 2 then counts from
  // there. That leaves 5, 6, 1, 2.
  for (std::uint64_t s : {5, 3, 5, 6, 1, 2}) src.items.push_back(update(s, {{"f", false}}));
  run_status_stream(app, src);
  std::vector<std::uint64_t> seqs;
  for (const auto& [name, payload] : sink.events) seqs.push_back(payload["seq"].get<std::uint64_t>());
  EXPECT_EQ(seqs, (std::vector<std::uint64_t>{5, 6, 1, 2}));
  EXPECT_TRUE(sink.events[0].second["replace"].get<bool>());
}

TEST(StatusStream, NewTaskStartsWholeAndFailedEmitForgetsTheSet) {
  AppState app;
  RecordingSink sink;
  app.events = &sink;
  {  // an earlier task left an entry
    ScriptedSource<v1::StatusUpdate> src;
    src.items.push_back(update(1, {{"a", false}, {"b", false}}));
    run_status_stream(app, src);
  }
  ScriptedSource<v1::StatusUpdate> src;
  src.items.push_back(update(1, {{"a", false}}));
  // Path a is unchanged and c is new, so the second event is a difference. The first one, set
  // against the {a, b} left by the earlier run, would also have been a difference, with b removed.
  src.items.push_back(update(2, {{"a", false}, {"c", false}}));
  src.items.push_back(update(3, {{"a", false}, {"c", false}}));
  // Drops the events of the earlier run, so the indexes below count from the first update of this
  // one.
  sink.events.clear();
  sink.fail_emits = 0;
  run_status_stream(app, src);
  ASSERT_EQ(sink.events.size(), 3u);
  EXPECT_TRUE(sink.events[0].second["replace"].get<bool>());  // not a difference against the older task's set
  EXPECT_FALSE(sink.events[1].second["replace"].get<bool>());

  // The page never got update 2: update 3 must not be a difference against it.
  struct SecondFails : EventSink {
    RecordingSink inner;
    int n = 0;
    Result<> emit(std::string_view name, const Json& p) override {
      if (++n == 2) return Error{ErrorCode::kUnavailable, "gone"};
      return inner.emit(name, p);
    }
  } second_fails;
  app.events = &second_fails;
  ScriptedSource<v1::StatusUpdate> again;
  again.items.push_back(update(1, {{"a", false}}));
  again.items.push_back(update(2, {{"a", false}, {"c", false}}));
  again.items.push_back(update(3, {{"a", false}, {"c", false}}));
  run_status_stream(app, again);
  ASSERT_EQ(second_fails.inner.events.size(), 2u);
  // Measured against update 2, update 3 would be an empty difference and the page would never
  // learn of c. Because the failed emit dropped the remembered set, the event is whole and carries
  // both a and c.
  EXPECT_TRUE(second_fails.inner.events[1].second["replace"].get<bool>());
  EXPECT_EQ(second_fails.inner.events[1].second["changes"].size(), 2u);
}

// The page decides by code and reason, as for a failed command.
TEST(StatusStream, StreamFailureEmitsTheFailureWithItsCodeAndReason) {
  struct Case {
    grpc::Status end;
    Json expected;
  } cases[] = {
      {grpc::Status(grpc::StatusCode::UNAVAILABLE, "backend \"git\" down"),
       Json{{"code", "Unavailable"}, {"message", "backend \"git\" down"}, {"reason", Json()}}},
      {ostrel::to_grpc_status(ostrel::with_reason(ostrel::failed_precondition("not a repository: /w"),
                                                  ostrel::ErrorReason::kNotARepository)),
       Json{{"code", "FailedPrecondition"}, {"message", "not a repository: /w"}, {"reason", "NOT_A_REPOSITORY"}}},
  };
  for (const Case& c : cases) {
    AppState app;
    RecordingSink sink;
    app.events = &sink;
    ScriptedSource<v1::StatusUpdate> src;
    src.end = c.end;
    run_status_stream(app, src);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "status:error");
    EXPECT_EQ(sink.events[0].second, c.expected);
  }
}

// ---- history and proposed actions ------------------------------------------------------------

TEST(HistoryStream, BatchesOfFifty) {
  // A batch goes out at 50 commits, and a clean end sends the remainder: 120 gives 50, 50 and 20,
  // while 100 gives no empty third batch. After a failure the remainder is not sent: of 70 commits
  // the page gets 50 and then the error.
  struct Case {
    int commits;
    bool fails;
    std::vector<std::size_t> batches;
    bool error;
  } cases[] = {
      {0, false, {}, false}, {100, false, {50, 50}, false}, {120, false, {50, 50, 20}, false}, {70, true, {50}, true}};
  for (const auto& c : cases) {
    AppState app;
    RecordingSink sink;
    app.events = &sink;
    ScriptedSource<v1::HistoryEntry> src;
    for (int i = 0; i < c.commits; ++i) {
      v1::HistoryEntry e;
      e.set_commit_id(std::to_string(i));
      src.items.push_back(e);
    }
    if (c.fails) src.end = grpc::Status(grpc::StatusCode::INTERNAL, "broken");
    run_history_stream(app, src);
    std::vector<std::size_t> sizes;
    bool error = false;
    for (const auto& [name, payload] : sink.events) {
      if (name == "history:update_batch") sizes.push_back(payload.size());
      if (name == "history:error") error = true;
    }
    EXPECT_EQ(sizes, c.batches) << c.commits;
    EXPECT_EQ(error, c.error) << c.commits;
    // With no commits there are no events to index. Otherwise the first record must be the first
    // one read, so batching keeps the order of the stream.
    if (!sink.events.empty() && sink.events[0].first == "history:update_batch") {
      EXPECT_EQ(sink.events[0].second[0]["commit_id"], "0");
    }
  }
}

TEST(HistoryStream, CommitRecord) {
  v1::HistoryEntry e;
  e.set_commit_id("abc");
  e.set_summary("s");
  e.set_timestamp(-5);
  e.add_refs("main");
  e.add_parents("p1");
  e.set_is_merge(true);
  // Unset optional fields are written as null instead of being left out, so a record has the same
  // keys whatever it holds.
  EXPECT_EQ(
      map_history_entry(e).dump(),
      R"({"repo_id":null,"commit_id":"abc","summary":"s","author":null,"timestamp":-5,"refs":["main"],"parents":["p1"],"is_merge":true,"is_ai_authored":false,"ai_signature":null,"page_token":null})");
  // An identifier that is present but empty gives an empty string, not null. Presence decides, not
  // content.
  e.mutable_repo_id()->set_value("");
  e.set_author("A");
  e.set_ai_signature("sig");
  e.set_page_token("walk:1:x");
  Json j = map_history_entry(e);
  EXPECT_EQ(j["repo_id"], "");
  EXPECT_EQ(j["author"], "A");
  EXPECT_EQ(j["ai_signature"], "sig");
  EXPECT_EQ(j["page_token"], "walk:1:x");
}

// The page's text written directly is the record's own text, whatever the fields hold: quotes,
// control characters, non-ASCII, bytes that are not UTF-8, empty and absent values.
TEST(HistoryStream, PageTextIsTheRecordsText) {
  auto entry = [](const std::string& text, bool with_repo) {
    v1::HistoryEntry e;
    if (with_repo) e.mutable_repo_id()->set_value(text);
    e.set_commit_id(std::string(40, 'a'));
    e.set_summary(text);
    e.set_author(text);
    e.set_timestamp(-1700000000);
    e.add_refs(text);
    e.add_refs("refs/heads/main");
    e.add_parents(std::string(40, 'b'));
    e.add_parents(text);
    // The two flags are set opposite to each other, so the two passes over with_repo cover true
    // and false for both.
    e.set_is_merge(with_repo);
    e.set_is_ai_authored(!with_repo);
    e.set_ai_signature(text);
    e.set_page_token(text);
    return e;
  };
  // The last text needs its explicit length of 12, since a plain literal would end at the NUL
  // byte.
  for (std::string text :
       {std::string(), std::string("plain summary"), std::string("quote \" and \\ slash"),
        std::string("tab\tline\nbell\x07 del\x7f"), std::string("caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\x89"),
        std::string("cut \xc3 and \xff\xfe"), std::string("nul \0 inside", 12)}) {
    for (bool with_repo : {true, false}) {
      SCOPED_TRACE(text + (with_repo ? " (with repo)" : ""));
      v1::HistoryEntry e = entry(text, with_repo);
      std::string got;
      append_history_entry_text(got, e);
      // The dump is compact and leaves non-ASCII text unescaped. The replace handler puts U+FFFD
      // in place of invalid bytes, where the default handler would throw, so the direct writer has
      // to make the same replacement.
      EXPECT_EQ(got, map_history_entry(e).dump(-1, ' ', false, Json::error_handler_t::replace));
    }
  }
  // An entry with nothing set covers the null and empty-list forms of every field at once. It
  // holds no text, so the default dump cannot throw.
  v1::HistoryEntry bare;
  std::string got;
  append_history_entry_text(got, bare);
  EXPECT_EQ(got, map_history_entry(bare).dump());
}

TEST(ProposedActions, PayloadKeysInAscendingOrder) {
  v1::ProposedActionsNotification n;
  n.mutable_repo_id()->set_value("r");
  // No actions gives an empty list and not a missing key, so the page can clear what it showed
  // before.
  EXPECT_EQ(proposed_actions_payload(n).dump(), R"({"actions":[],"repoId":"r"})");
  auto* a = n.add_actions();
  a->set_name("n");
  a->set_primary_label("Run");
  a->set_guide_only(true);
  // Fields that were never set appear as empty strings, so every action has all seven keys.
  EXPECT_EQ(
      proposed_actions_payload(n).dump(),
      R"({"actions":[{"category":"","description":"","guideOnly":true,"name":"n","primaryLabel":"Run","run":"","severity":""}],"repoId":"r"})");
  AppState app;
  RecordingSink sink;
  app.events = &sink;
  ScriptedSource<v1::ProposedActionsNotification> src;
  // The first copy is lost to the failing emit and the second gets through. With the closing error
  // that makes two events, which shows that the stream went on after the failure.
  src.items = {n, n};
  // A cancelled stream is reported to the page like any other failure.
  src.end = grpc::Status(grpc::StatusCode::CANCELLED, "x");
  sink.fail_emits = 1;  // a failed update emit does not end the task
  run_proposed_actions_stream(app, src);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].first, "proposed_actions:update");
  EXPECT_EQ(sink.events[1].first, "proposed_actions:error");
  EXPECT_EQ(sink.events[1].second, (Json{{"code", "Cancelled"}, {"message", "x"}, {"reason", Json()}}));
}

}  // namespace
}  // namespace ostrel::desktop::commands
