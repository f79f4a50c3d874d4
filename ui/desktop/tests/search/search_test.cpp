// Search and indexer snapshot commands: against scripted in-process services for every stream
// shape, and through the real stack with git and find as the oracles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "commands/clients.h"
#include "commands/frame.h"
#include "commands/dispatcher.h"
#include "commands/search/search_commands.h"
#include "commands/search/table.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/proto/gitclient.h"
#include "support/session.h"

namespace ostrel::desktop::test {
namespace {

namespace v1 = ::gitclient::v1;
namespace fs = std::filesystem;
using commands::Json;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- scripted services ----------------------------------------------------------------------

v1::IndexerSnapshotResponse chunk(const std::string& repo, std::uint64_t at,
                                  std::vector<std::pair<std::string, int>> changes) {
  // Builds a response whose snapshot is present even when `changes` is empty, unlike a default
  // response, which has none. Kinds are plain numbers cast to the enum, so a test can compare them
  // directly with the JSON.
  v1::IndexerSnapshotResponse r;
  r.mutable_snapshot()->set_repo_id(repo);
  r.mutable_snapshot()->set_generated_at(at);
  for (const auto& [path, kind] : changes) {
    auto* c = r.mutable_snapshot()->add_changes();
    c->set_path(path);
    c->set_kind(static_cast<v1::SnapshotChangeKind>(kind));
  }
  return r;
}

// Each call writes its script, then ends with `end`; `stay_open` keeps it open until the client
// leaves, as the indexer does.
template <class Msg>
struct Script {
  std::vector<Msg> messages;
  grpc::Status end = grpc::Status::OK;
  bool stay_open = false;
  // Shared, because every call plays its own copy of the script and all copies must wait for the
  // same signal. A default future is not valid and is skipped.
  std::shared_future<void> hold{};  // when set, the stream waits for it after its messages
};

// One object implements both services and logs their requests. Handlers run on the server's
// threads, so scripts and logs are reached there under `mu`.
class ScriptedServices final : public v1::IndexerService::Service, public v1::SearchService::Service {
 public:
  std::mutex mu;
  Script<v1::IndexerSnapshotResponse> snapshot;
  Script<v1::SearchResult> search;
  std::vector<v1::IndexerSnapshotRequest> snapshot_requests;
  std::vector<v1::SearchRequest> search_requests;

  grpc::Status GetSnapshot(grpc::ServerContext* ctx, const v1::IndexerSnapshotRequest* req,
                           grpc::ServerWriter<v1::IndexerSnapshotResponse>* writer) override {
    Script<v1::IndexerSnapshotResponse> script;
    {
      std::lock_guard l(mu);
      // Logged before any message is written, so a test that has an answer or an event in hand
      // also finds the request that led to it.
      snapshot_requests.push_back(*req);
      script = snapshot;
    }
    // Played from a copy and outside the lock. A stream waiting on `hold` would otherwise keep
    // `mu`, and a test that reads the request log before it opens the gate would block for good.
    return play(ctx, writer, script);
  }
  grpc::Status GlobalSearch(grpc::ServerContext* ctx, const v1::SearchRequest* req,
                            grpc::ServerWriter<v1::SearchResult>* writer) override {
    Script<v1::SearchResult> script;
    {
      std::lock_guard l(mu);
      search_requests.push_back(*req);
      script = search;
    }
    return play(ctx, writer, script);
  }

 private:
  template <class Msg>
  static grpc::Status play(grpc::ServerContext* ctx, grpc::ServerWriter<Msg>* writer, const Script<Msg>& script) {
    // The result of Write is ignored: once the client has left, the remaining writes fail and the
    // script still runs to its end.
    for (const auto& m : script.messages) writer->Write(m);
    // The wait comes after the messages, so the client can already have them while its stream is
    // still open.
    if (script.hold.valid()) script.hold.wait();
    while (script.stay_open && !ctx->IsCancelled()) std::this_thread::sleep_for(10ms);
    return script.end;
  }
};

// Keeps events in the order they were emitted. The lock is needed because a test may read the list
// while a command on another thread is still emitting.
struct RecordingSink : commands::EventSink {
  std::mutex mu;
  std::vector<std::pair<std::string, Json>> events;
  Result<> emit(std::string_view name, const Json& payload) override {
    std::lock_guard l(mu);
    events.emplace_back(std::string(name), payload);
    // Reports success every time, so these tests do not cover a sink that fails.
    return success();
  }
};

// The two commands in this process over a channel to the scripted services.
class SearchCommands : public ::testing::Test {
 protected:
  // The server has to be listening before a command runs, and the run directory is replaced so
  // that registry lookups read this test's files and not the user's.
  SearchCommands() {
    grpc::ServerBuilder b;
    // A socket file in the temporary directory needs no free port, and fixtures running side by
    // side cannot meet on it.
    b.AddListeningPort("unix:" + (dir.path / "g.sock").string(), grpc::InsecureServerCredentials());
    // Both bases derive from grpc::Service, so the conversion would be ambiguous; each cast picks
    // the half to register.
    b.RegisterService(static_cast<v1::IndexerService::Service*>(&services));
    b.RegisterService(static_cast<v1::SearchService::Service*>(&services));
    server = b.BuildAndStart();
    app.clients = commands::Clients::over(
        grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
    // The state holds plain pointers to members of this fixture, which keeps ownership of them.
    app.tasks = &tasks;
    app.events = &sink;
    for (const auto& c : commands::search::table()) dispatcher.add(c.name, c.handler);
    fs::create_directories(dir.path / "run" / "repos");
    // The old value is copied before setenv, which may make the pointer from getenv invalid.
    if (const char* old = std::getenv("OSTREL_RUN_DIR")) saved_run_dir = old;
    ::setenv("OSTREL_RUN_DIR", (dir.path / "run").c_str(), 1);
  }
  ~SearchCommands() override {
    if (saved_run_dir) ::setenv("OSTREL_RUN_DIR", saved_run_dir->c_str(), 1);
    else ::unsetenv("OSTREL_RUN_DIR");
    // Shutdown without a deadline waits for handlers that are still running. A `stay_open` stream
    // ends only when its client has left, so the command must have let go of it by now.
    server->Shutdown();
  }

  // Turns the callback style of the dispatcher into a blocking call: the responder stores the
  // answer and wakes the waiting test. It may be used from several threads at once, since the
  // lock, the condition and the answer are local to the call.
  commands::Answer call(const std::string& name, const Json& args) {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<commands::Answer> answer;
    commands::CommandRequest req{name, args, commands::Responder([&](commands::Answer a) {
                                   std::lock_guard l(mu);
                                   answer = std::move(a);
                                   cv.notify_all();
                                 })};
    EXPECT_TRUE(dispatcher.dispatch(req));
    // The lock is taken only after dispatch, so a handler that answers before dispatch returns
    // does not deadlock; the predicate then sees the stored answer and the wait ends at once.
    std::unique_lock l(mu);
    EXPECT_TRUE(cv.wait_for(l, 20s, [&] { return answer.has_value(); })) << name << " gave no answer";
    // A timeout has already failed the test above; the made-up failure lets the caller go on
    // without reading an empty optional.
    return answer.value_or(commands::Answer(commands::failure_of(ErrorCode::kDeadlineExceeded, "no answer")));
  }
  // Copies the names under the sink's lock, so it can be polled while a command is running.
  std::vector<std::string> event_names() {
    std::lock_guard l(sink.mu);
    std::vector<std::string> out;
    for (const auto& [name, payload] : sink.events) out.push_back(name);
    return out;
  }

  ostrel::testing::TempDir dir;
  ScriptedServices services;
  std::unique_ptr<grpc::Server> server;
  commands::AppState app;
  ostrel::TaskExecutor tasks{ostrel::TaskExecutor::kUnbounded};
  RecordingSink sink;
  commands::Dispatcher dispatcher{app};
  // Stays empty when the variable was not set, so the destructor can tell "unset it" from "restore
  // an old value".
  std::optional<std::string> saved_run_dir;
};

// A failure as "status: {code}, message: {quoted}", or as its message alone when `form` does not
// start "status: ".
std::string error_of(const commands::Answer& a, std::string_view form = "status: ") {
  if (const auto* f = std::get_if<commands::Failure>(&a))
    return form.starts_with("status: ") ? "status: " + f->code + ", message: " + commands::quote_message(f->message)
                                        : f->message;
  // A successful answer is wrapped as "<ok: ...>", which matches none of the expected failure
  // texts and shows the answer in the test output.
  return "<ok: " + (std::holds_alternative<Json>(a) ? std::get<Json>(a).dump() : std::get<commands::JsonText>(a).text) +
         ">";
}
// A failure becomes a JSON string instead of an exception, so the comparison in the test fails and
// prints it. A JsonText answer ends up as such a string too, so this fits only commands that
// answer with Json.
Json result_of(const commands::Answer& a) {
  return std::holds_alternative<Json>(a) ? std::get<Json>(a) : Json("<error: " + error_of(a) + ">");
}

TEST_F(SearchCommands, SearchMapsEveryKindOfHitInStreamOrderAndSendsTheTextsUnchanged) {
  v1::SearchResult file, commit, tag, branch, empty;
  file.mutable_file()->set_path("src/Widget.txt");
  file.mutable_file()->add_match_indices(4);
  commit.mutable_commit()->set_sha("0123abc");
  commit.mutable_commit()->set_summary("Add widget");
  commit.mutable_commit()->set_author("Tess");
  commit.mutable_commit()->set_timestamp(99);
  tag.mutable_ref()->set_name("widget");
  tag.mutable_ref()->set_is_tag(true);
  branch.mutable_ref()->set_name("widget");  // same name as the tag: both hits stay
  // `empty` carries no hit of any kind. It must be passed over without ending the stream, so five
  // messages give four hits. The match indices and the timestamp have no place in the expected
  // answer.
  services.search.messages = {file, empty, commit, tag, branch};
  Json hits = result_of(call("rpc_search_global", Json{{"repoId", " r1 "}, {"query", "  Widget "}}));
  EXPECT_EQ(hits, Json::parse(R"([
    {"kind":"file","title":"src/Widget.txt","subtitle":"File","detail":null,"key":"file:src/Widget.txt"},
    {"kind":"commit","title":"Add widget","subtitle":"Tess","detail":"0123abc","key":"commit:0123abc"},
    {"kind":"tag","title":"widget","subtitle":"Tag","detail":null,"key":"ref:widget"},
    {"kind":"branch","title":"widget","subtitle":"Branch","detail":null,"key":"ref:widget"}])"));
  ASSERT_EQ(services.search_requests.size(), 1u);
  const auto& sent = services.search_requests[0];
  EXPECT_EQ(sent.repo_id().value(), " r1 ");
  EXPECT_EQ(sent.query(), "  Widget ");
  // The caller gave no limit; the command fills in 50 itself.
  EXPECT_EQ(sent.limit(), 50u);
}

TEST_F(SearchCommands, SearchBlankQueryBlankRepositoryFailuresAndArguments) {
  // A blank query answers at once without a request.
  EXPECT_EQ(result_of(call("rpc_search_global", Json{{"repoId", "r1"}, {"query", " \t "}})), Json::array());
  // Shows that the empty list came from the command and not from the service, whose script is
  // empty as well.
  EXPECT_TRUE(services.search_requests.empty());
  // A blank repository id goes out as no id; the service's refusal is the answer.
  services.search.end = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "repo_id is required");
  EXPECT_THAT(error_of(call("rpc_search_global", Json{{"repoId", "  "}, {"query", "x"}})),
              StartsWith(R"(status: InvalidArgument, message: "repo_id is required")"));
  ASSERT_EQ(services.search_requests.size(), 1u);
  EXPECT_FALSE(services.search_requests[0].has_repo_id());
  // A stream that breaks off after two hits answers its status, never the two hits.
  v1::SearchResult hit;
  hit.mutable_file()->set_path("a");
  // Two hits, then an error as the end of the stream, and `stay_open` false.
  services.search = {{hit, hit}, grpc::Status(grpc::StatusCode::INTERNAL, "walk failed"), false};
  EXPECT_THAT(error_of(call("rpc_search_global", Json{{"repoId", "r1"}, {"query", "a"}})),
              StartsWith(R"(status: Internal, message: "walk failed")"));
  EXPECT_EQ(
      error_of(call("rpc_search_global", Json{{"repoId", "r1"}})),
      "status: InvalidArgument, message: \"invalid args `query` for command `rpc_search_global`: command rpc_search_global missing required key query\"");
  // Still two, from the blank repository id and the broken stream: the call without a query was
  // refused before anything was sent.
  EXPECT_EQ(services.search_requests.size(), 2u);
  // Search answers only through its result; it emits no events, whether it succeeds or fails.
  EXPECT_TRUE(event_names().empty());
}

TEST_F(SearchCommands, SnapshotChunksAreEmittedThenMergedWithTheLastNonZeroTime) {
  v1::IndexerSnapshotResponse nothing;
  // Four messages give three chunk events: `nothing` has no snapshot and is skipped, while the
  // last chunk has one without changes and still counts. The times arrive as 5, 0, 0, and the
  // merged answer keeps 5 because a zero does not replace it.
  services.snapshot.messages = {chunk("r1", 5, {{"a", 1}, {"b", 2}}), nothing, chunk("r1", 0, {{"c", 3}}),
                                chunk("r1", 0, {})};
  Json merged = result_of(call("rpc_indexer_get_snapshot", Json{{"repoId", "r1"}, {"pathHint", "/work/r1"}}));
  EXPECT_EQ(merged, Json::parse(R"({"repo_id":"r1","generated_at":5,
      "changes":[{"path":"a","kind":1},{"path":"b","kind":2},{"path":"c","kind":3}]})"));
  EXPECT_EQ(event_names(), (std::vector<std::string>{"indexer:snapshot:chunk", "indexer:snapshot:chunk",
                                                     "indexer:snapshot:chunk", "indexer:snapshot:complete"}));
  // A chunk event carries its own chunk as it arrived, with time 0 and one change, not the merge
  // so far.
  EXPECT_EQ(sink.events[1].second,
            Json::parse(R"({"repo_id":"r1","generated_at":0,"changes":[{"path":"c","kind":3}]})"));
  EXPECT_EQ(sink.events[3].second, nullptr);
  ASSERT_EQ(services.snapshot_requests.size(), 1u);
  EXPECT_EQ(services.snapshot_requests[0].path_hint(), "/work/r1");
}

TEST_F(SearchCommands, SnapshotEndingsAnswerTheirStatusAndEmitWhatArrived) {
  // `events` is the full list of names expected for the row, in order, so an extra or missing
  // event fails it too.
  struct Case {
    const char* name;
    Script<v1::IndexerSnapshotResponse> script;
    std::string answer_prefix;
    std::vector<std::string> events;
  };
  const std::string chunk_event = "indexer:snapshot:chunk", complete = "indexer:snapshot:complete";
  // The complete event marks the end of a stream that was opened, not success. A failure after two
  // chunks still emits it, and so does a stream that ends normally without a snapshot, but a call
  // refused before its first message emits nothing.
  std::vector<Case> cases = {
      {"fails midway",
       {{chunk("r1", 5, {{"a", 1}}), chunk("r1", 5, {{"b", 1}})},
        grpc::Status(grpc::StatusCode::UNAVAILABLE, "indexer went away")},
       R"(status: Unavailable, message: "indexer went away")",
       {chunk_event, chunk_event, complete}},
      {"refused at once",
       {{}, grpc::Status(grpc::StatusCode::NOT_FOUND, "no snapshot available yet")},
       R"(status: NotFound, message: "no snapshot available yet")",
       {}},
      {"ends without a snapshot",
       {{v1::IndexerSnapshotResponse()}, grpc::Status::OK},
       "No snapshot available",
       {complete}},
      {"ends at once", {{}, grpc::Status::OK}, "No snapshot available", {complete}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    services.snapshot = c.script;
    {
      std::lock_guard l(sink.mu);
      // The sink lives as long as the test, so it is emptied here to leave only this row's events.
      sink.events.clear();
    }
    // The prefix also chooses the form: rows that start with "status: " compare code and message,
    // the "No snapshot available" rows the message alone.
    EXPECT_THAT(error_of(call("rpc_indexer_get_snapshot", Json{{"repoId", "r1"}}), c.answer_prefix),
                StartsWith(c.answer_prefix));
    EXPECT_EQ(event_names(), c.events);
  }
}

TEST_F(SearchCommands, SnapshotFromAStreamThatStaysOpenAnswersOnceTheListingIsIn) {
  // The last value is `stay_open`: the server does not end this stream by itself, so getting an
  // answer at all shows that the command stops reading on its own.
  services.snapshot = {{chunk("r1", 7, {{"a", 1}}), chunk("r1", 7, {{"b", 1}})}, grpc::Status::OK, true};
  Json merged = result_of(call("rpc_indexer_get_snapshot", Json{{"repoId", "r1"}}));
  // Both chunks must be in the answer, so stopping after the first one would fail here.
  EXPECT_EQ(merged["changes"].size(), 2u) << merged.dump();
  EXPECT_EQ(event_names().back(), "indexer:snapshot:complete");
}

// The client's lock covers the whole stream and the complete event: a second snapshot request
// goes out only after the first has ended, so their events never interleave.
TEST_F(SearchCommands, SnapshotSecondCallWaitsForTheFirst) {
  std::promise<void> gate;
  // The first call gets its chunk and then hangs in the service until the gate opens, which keeps
  // its stream open for as long as the test needs.
  services.snapshot = {{chunk("r1", 1, {{"a", 1}})}, grpc::Status::OK, false, gate.get_future().share()};
  // call() blocks until its answer is there, so each of the two needs a thread of its own.
  auto first = std::async(std::launch::async, [&] { return call("rpc_indexer_get_snapshot", Json{{"repoId", "r1"}}); });
  // One event means that the first call has received its chunk and is in the middle of its stream;
  // only then does the second start, which fixes their order.
  ASSERT_TRUE(wait_until([&] { return event_names().size() == 1; }, 10s));
  auto second = std::async(std::launch::async, [&] {
    return call("rpc_indexer_get_snapshot", Json{{"repoId", "r2"}});
  });
  // Time for a second request that did not wait to reach the service while the first is held.
  std::this_thread::sleep_for(300ms);
  {
    std::lock_guard l(services.mu);
    EXPECT_EQ(services.snapshot_requests.size(), 1u);
  }
  // Opens the gate for both calls: the second plays a copy of the script with the same future,
  // which is ready by then, so it is not held.
  gate.set_value();
  EXPECT_EQ(result_of(first.get())["repo_id"], "r1");
  EXPECT_EQ(result_of(second.get())["repo_id"], "r1");  // the scripted chunk names r1 for every call
  std::lock_guard l(services.mu);
  ASSERT_EQ(services.snapshot_requests.size(), 2u);
  // The answers look alike, so the logged request is what shows that the second call went out with
  // its own id.
  EXPECT_EQ(services.snapshot_requests[1].repo_id(), "r2");
  EXPECT_EQ(event_names(), (std::vector<std::string>{"indexer:snapshot:chunk", "indexer:snapshot:complete",
                                                     "indexer:snapshot:chunk", "indexer:snapshot:complete"}));
}

TEST_F(SearchCommands, SnapshotPathHintComesFromTheArgumentElseTheRegistry) {
  // The registry entry is a file named after the repository id that holds its folder. The padding
  // and the newline check that the path is trimmed when it is read.
  std::ofstream(dir.path / "run" / "repos" / "known.path") << "  /home/t/known\n";
  services.snapshot.messages = {chunk("x", 1, {{"a", 1}})};
  struct Case {
    Json args;
    std::string hint;
  };
  // A given hint goes out as it is, spaces included. A blank or null one counts as not given and
  // the registry is asked; an id without an entry there sends an empty hint, and the call still
  // goes out.
  std::vector<Case> cases = {
      {Json{{"repoId", "known"}, {"pathHint", " /given "}}, " /given "},
      {Json{{"repoId", "known"}, {"pathHint", "  "}}, "/home/t/known"},
      {Json{{"repoId", "known"}, {"pathHint", nullptr}}, "/home/t/known"},
      {Json{{"repoId", "unknown"}}, ""},
      {Json{{"repoId", "../known"}}, ""},
  };
  for (const auto& c : cases) {
    (void)call("rpc_indexer_get_snapshot", c.args);
    ASSERT_FALSE(services.snapshot_requests.empty());
    // Requests pile up over the rows, so the last one belongs to this row.
    EXPECT_EQ(services.snapshot_requests.back().path_hint(), c.hint) << c.args.dump();
    EXPECT_EQ(services.snapshot_requests.back().repo_id(), c.args["repoId"].get<std::string>());
  }
  // Taken before the call with the wrong type, to show that it is refused without a request.
  std::size_t sent = services.snapshot_requests.size();
  EXPECT_EQ(
      error_of(call("rpc_indexer_get_snapshot", Json{{"repoId", "known"}, {"pathHint", 3}})),
      "status: InvalidArgument, message: \"invalid args `pathHint` for command `rpc_indexer_get_snapshot`: invalid type: integer `3`, expected a string\"");
  EXPECT_EQ(services.snapshot_requests.size(), sent);
}

// ---- the real stack ---------------------------------------------------------------------------

// A built backend beside the git service's build folder (build/core/<folder>/<program>).
std::string built_backend(const std::string& folder, const std::string& program) {
  fs::path git_core = env_or_empty("OSTREL_GIT_CORE_BIN");
  if (git_core.empty()) return {};
  // Going up twice from the git program leaves its own folder and arrives at the one that holds
  // all the services: from core/<folder>/<program> to core. An empty result means that the
  // variable is unset or the program is not there, and the caller skips its test.
  fs::path p = git_core.parent_path().parent_path() / folder / program;
  return fs::exists(p) ? p.string() : std::string();
}

// A set drops order and duplicates, so listings compare by content alone. Blank lines are left
// out, so empty output gives an empty set.
std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.insert(line);
  return out;
}

TEST(SearchThroughTheStack, RealSearchAndIndexerAgreeWithGitAndFind) {
  const std::string indexer = built_backend("indexer", "ostrel-indexer");
  const std::string search = built_backend("search", "ostrel-search");
  if (indexer.empty() || search.empty() || env_or_empty("OSTREL_GIT_CORE_BIN").empty())
    GTEST_SKIP() << "the indexer, search or git service is not built";
  Session s([&](BundleStack& stack) {
    for (const auto& [name, path] : {std::pair{"ostrel-indexer", indexer}, std::pair{"ostrel-search", search}}) {
      // Creating a link fails when the name is taken, so the entry in the bundle is removed first;
      // removing a missing one is not an error.
      fs::remove(stack.bundle / name);
      fs::create_symlink(path, stack.bundle / name);
    }
  });
  fs::path repo = s.make_repo("gadgets", {{"src/Gadget.txt", "g\n"}, {".gitignore", "out/\n"}});
  fs::create_directories(repo / "out");
  // Matches the query by name but lies in the ignored folder, so neither the search nor the
  // listing may show it.
  std::ofstream(repo / "out" / "gadget.o") << "o\n";
  // Written after the repository was made and not added, so it stands for the untracked files.
  std::ofstream(repo / "new-gadget.md") << "n\n";
  s.git(repo, {"commit", "-q", "--allow-empty", "-m", "Tune the gadget"});
  // The branch and the tag share a name; their keys still differ because they hold the full ref,
  // refs/heads/gadget and refs/tags/gadget.
  s.git(repo, {"branch", "gadget"});
  s.git(repo, {"tag", "gadget"});
  std::string id = s.open(repo);

  // The command passes the text on unchanged, so ignoring the case and the spaces around it is the
  // search service's part.
  Reply hits = s.call("rpc_search_global", Json{{"repoId", id}, {"query", " GADGET "}});
  ASSERT_TRUE(hits.ok()) << *hits.error;
  std::set<std::string> keys, expected;
  for (const auto& h : hits.result) keys.insert(h["kind"].get<std::string>() + " " + h["key"].get<std::string>());
  // Files as git lists them (tracked and untracked, ignored ones not), commits as git log, refs as for-each-ref.
  for (const auto& rel : lines_of(s.git(repo, {"ls-files", "-co", "--exclude-standard"}))) {
    std::string lower = rel;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes beyond ASCII can have as plain char.
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.find("gadget") != std::string::npos) expected.insert("file file:" + rel);
  }
  // The format gives the full hash, a tab and the subject on one line.
  for (const auto& line : lines_of(s.git(repo, {"log", "--format=%H%x09%s"}))) {
    std::string sha = line.substr(0, line.find('\t'));
    std::string lower = line;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Skips the 40 hex digits and the tab, so only the subject, from position 41 on, is searched.
    if (lower.substr(41).find("gadget") != std::string::npos) expected.insert("commit commit:" + sha);
  }
  // A ref under refs/tags counts as a tag and any other as a branch; rfind with position 0 tests
  // the prefix only.
  for (const auto& ref : lines_of(s.git(repo, {"for-each-ref", "--format=%(refname)"})))
    if (ref.find("gadget") != std::string::npos)
      expected.insert(std::string(ref.rfind("refs/tags", 0) == 0 ? "tag" : "branch") + " ref:" + ref);
  EXPECT_EQ(keys, expected) << hits.result.dump();
  // Two files, one commit, one branch and one tag. The fixed count keeps the comparison above from
  // passing on two sets that are both empty or too small.
  EXPECT_EQ(expected.size(), 5u);  // out/gadget.o is ignored

  // The registry gives the indexer the folder; the listing, less git's own files, is git's.
  Reply snap = s.call("rpc_indexer_get_snapshot", Json{{"repoId", id}});
  ASSERT_TRUE(snap.ok()) << *snap.error;
  EXPECT_EQ(snap.result["repo_id"], id);
  std::set<std::string> listed;
  for (const auto& c : snap.result["changes"]) {
    std::string path = c["path"].get<std::string>();
    // The slash in ".git/" matters: without it .gitignore would be dropped as well, and git lists
    // that file.
    if (path != ".git" && path.rfind(".git/", 0) != 0) listed.insert(path);
  }
  EXPECT_EQ(listed, lines_of(s.git(repo, {"ls-files", "-co", "--exclude-standard"})));
  // The chunk events came before the answer (the complete event's payload is null, which the
  // session cannot tell from no event; the scripted tests check it).
  Json first_chunk = s.next_event("indexer:snapshot:chunk", 5s);
  ASSERT_TRUE(first_chunk.is_object());
  EXPECT_EQ(first_chunk["repo_id"], id);
}

}  // namespace
}  // namespace ostrel::desktop::test
