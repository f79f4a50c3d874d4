// The remote table's edits, and the remote commands' follow-ups (table, bindings file, gateway
// list) against an in-process gateway that records every remote list it is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "commands/dispatcher.h"
#include "commands/handlers.h"
#include "commands/remote/remote_bindings.h"
#include "commands/remote/tracked_remotes.h"
#include "ostrel/common/testing/temp_dir.h"
#include "ostrel/formats/account_writers.h"
#include "ostrel/proto/gitclient.h"

namespace ostrel::desktop::commands::remote {
namespace {

namespace v1 = ::gitclient::v1;
using namespace std::chrono_literals;

// Checks remote-list edits first as plain functions on a RemoteList, then as whole commands. In
// the command tests the fixture starts a gRPC server on a Unix socket inside a temporary
// directory, dispatches a command by name and blocks until its answer arrives. What the command
// did is then read in three places: the in-memory table in AppState, the lists RecordingGateway
// stored, and the account bindings file. The gateway runs its handlers on server threads, so its
// records are read under its mutex. The last test drives the bindings file directly from two
// threads.
RemoteList list(std::initializer_list<std::pair<std::string, std::vector<std::string>>> entries) {
  RemoteList out;
  for (const auto& [n, u] : entries) out.push_back(RemoteRefPayload{n, u});
  return out;
}

TEST(RemoteTableEdits, SetUrlFollowsTheFetchPushTable) {
  // One row of the table: the URL list before the edit, the arguments, and the list expected after
  // it. Index 0 is the fetch URL and index 1 the push URL; a missing second element means that
  // push uses the fetch URL.
  struct Case {
    std::vector<std::string> before;
    std::string url;
    bool push, clear;
    std::vector<std::string> after;
  };
  // A push URL equal to the fetch URL is not stored, whichever of the two was edited: setting
  // fetch to P on {F, P} gives {P}, and setting push to F gives {F}. Clearing needs both flags and
  // ignores the URL, so Z appears nowhere. With no fetch URL, a push URL becomes the sole entry,
  // and blank entries vanish. A third URL is dropped by the edit, as {A, B, C} becomes {X, B}.
  const Case cases[] = {
      {{"F", "P"}, "P", false, false, {"P"}},
      {{"F", "P"}, "X", false, false, {"X", "P"}},
      {{"F", "P"}, "X", false, true, {"X", "P"}},  // clear alone sets the fetch URL
      {{"F", "P"}, "F", true, false, {"F"}},
      {{"F", "P"}, "Y", true, false, {"F", "Y"}},
      {{"F", "P"}, "Z", true, true, {"F"}},
      {{}, "", true, true, {}},
      {{}, "Y", true, false, {"Y"}},
      {{""}, "", true, false, {}},
      {{"A", "B", "C"}, "X", false, false, {"X", "B"}},
  };
  for (const auto& c : cases) {
    // The name occurs twice on purpose, so that an edit reaching past the first match would show
    // up in the second entry.
    RemoteList l = list({{"origin", c.before}, {"origin", {"second"}}});
    apply_tracked_remote_set_url(l, "origin", c.url, c.push, c.clear);
    EXPECT_EQ(l[0].urls, c.after) << c.url << " push=" << c.push << " clear=" << c.clear;
    EXPECT_EQ(l[1].urls, std::vector<std::string>{"second"});  // only the first entry changes
  }
  RemoteList untouched = list({{"a", {"u"}}});
  apply_tracked_remote_set_url(untouched, "b", "x", false, false);
  EXPECT_EQ(untouched, list({{"a", {"u"}}}));
}

TEST(RemoteTableEdits, AddRenameAndResolve) {
  RemoteList l = list({{"n", {"A"}}, {"m", {"M"}}});
  // Adding a name that is already there replaces it and moves it to the end: n held A in first
  // place and now holds B in last place.
  apply_tracked_remote_add(l, "n", "B");
  EXPECT_EQ(l, list({{"m", {"M"}}, {"n", {"B"}}}));
  apply_tracked_remote_rename(l, "absent", "x");
  EXPECT_EQ(l, list({{"m", {"M"}}, {"n", {"B"}}}));
  // Rename does not merge with an existing name. The entry keeps its position and URLs, which
  // leaves two entries called n.
  apply_tracked_remote_rename(l, "m", "n");
  EXPECT_EQ(l, list({{"n", {"M"}}, {"n", {"B"}}}));

  RepoRemotesState state;
  // Resolving skips blank URLs but returns the chosen one untrimmed, hence " U " with its spaces.
  // The second "o" entry shows that the first usable match wins, and the padded key " r" shows
  // that the repository id is compared exactly.
  state.entries["r"] = list({{"o", {" ", " U "}}, {"blank", {"  "}}, {"o", {"later"}}});
  EXPECT_EQ(resolve_tracked_remote_url(state, "r", "o"), std::optional<std::string>(" U "));
  EXPECT_EQ(resolve_tracked_remote_url(state, "r", "blank"), std::nullopt);
  EXPECT_EQ(resolve_tracked_remote_url(state, " r", "o"), std::nullopt);
}

// ---- the commands over a recording gateway -----------------------------------------------------

struct RecordingGateway : v1::RepositoryService::Service, v1::SystemService::Service, v1::CredentialService::Service {
  // Serves a fixed set in which the credentials differ in the fields that linking checks: kind,
  // service and host. The spaces around " octo " are deliberate; the binding test expects them
  // gone from the answer.
  grpc::Status ListCredentials(grpc::ServerContext*, const v1::ListCredentialsRequest*,
                               v1::ListCredentialsResponse* out) override {
    struct Stored {
      const char* id;
      int kind;
      const char* service;
      const char* host;
      const char* username;
    };
    for (const Stored& c : {Stored{"tok", 1, "github", "", " octo "}, Stored{"ssh", 2, "", "", ""},
                            Stored{"lab", 1, "gitlab", "", ""}, Stored{"ghe", 1, "github", "git.example.com", ""}}) {
      auto* item = out->add_items();
      item->set_id(c.id);
      item->set_label(std::string("label-") + c.id);
      item->set_kind(static_cast<v1::CredentialKind>(c.kind));
      item->set_service(c.service);
      item->set_host(c.host);
      item->set_username(c.username);
    }
    return grpc::Status::OK;
  }
  // Guards both vectors below. The handlers append on gRPC threads while the test thread reads.
  std::mutex mu;
  std::vector<v1::SyncRepoRemotesRequest> synced;
  std::vector<std::string> calls;
  // Shared reply of the four edit calls. The call is recorded before the outcome is decided, so a
  // refused edit is in the record too. The remote name "refuse" selects the failure; for a rename
  // that is the old name.
  grpc::Status answer(const std::string& what, const std::string& name) {
    std::lock_guard l(mu);
    calls.push_back(what + " " + name);
    if (name == "refuse") return {grpc::StatusCode::INTERNAL, "GIT.REPO.REFUSED"};
    return grpc::Status::OK;
  }
  grpc::Status AddRemote(grpc::ServerContext*, const v1::AddRemoteRequest* r, v1::AddRemoteResponse*) override {
    return answer("add", r->name());
  }
  grpc::Status RemoveRemote(grpc::ServerContext*, const v1::RemoveRemoteRequest* r,
                            v1::RemoveRemoteResponse*) override {
    return answer("remove", r->name());
  }
  grpc::Status RenameRemote(grpc::ServerContext*, const v1::RenameRemoteRequest* r,
                            v1::RenameRemoteResponse*) override {
    return answer("rename", r->name());
  }
  grpc::Status SetRemoteUrl(grpc::ServerContext*, const v1::SetRemoteUrlRequest* r,
                            v1::SetRemoteUrlResponse*) override {
    return answer("set-url", r->name());
  }
  grpc::Status SyncRepoRemotes(grpc::ServerContext*, const v1::SyncRepoRemotesRequest* r,
                               v1::OperationProgress* out) override {
    std::lock_guard l(mu);
    // The request is copied because gRPC owns it and releases it once the call has ended.
    synced.push_back(*r);
    out->set_done(true);
    return grpc::Status::OK;
  }
};

class RemoteFollowUps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environment belongs to the whole process, so the former value is kept for TearDown. An
    // unset variable stays nullopt, which is different from one set to an empty string.
    if (const char* old = getenv("OSTREL_RUN_DIR")) old_run_dir = old;
    setenv("OSTREL_RUN_DIR", (dir.path / "run").c_str(), 1);
    grpc::ServerBuilder b;
    b.AddListeningPort("unix:" + (dir.path / "g.sock").string(), grpc::InsecureServerCredentials());
    // The gateway inherits grpc::Service three times, once through each generated base. The cast
    // picks one of them; a bare pointer to the gateway would be ambiguous.
    b.RegisterService(static_cast<v1::RepositoryService::Service*>(&gateway));
    b.RegisterService(static_cast<v1::SystemService::Service*>(&gateway));
    b.RegisterService(static_cast<v1::CredentialService::Service*>(&gateway));
    server = b.BuildAndStart();
    app.clients = Clients::over(
        grpc::CreateChannel("unix:" + (dir.path / "g.sock").string(), grpc::InsecureChannelCredentials()));
    app.tasks = &tasks;
    install_handlers(dispatcher);
  }
  void TearDown() override {
    // Order matters here. Background work may still be calling the gateway, so it has to finish
    // before the server stops. The environment is changed last, when no task is left that could
    // read it at the same moment.
    tasks.wait_idle();
    server->Shutdown();
    if (old_run_dir) setenv("OSTREL_RUN_DIR", old_run_dir->c_str(), 1);
    else unsetenv("OSTREL_RUN_DIR");
  }

  // Runs one command and waits for its answer: the result, or the error text.
  Answer run(const std::string& name, Json args) {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Answer> answer;
    CommandRequest req{name, std::move(args), Responder([&](Answer a) {
                         // The answer may come from another thread. Notifying with the lock held
                         // keeps run() from returning, and so destroying the condition variable,
                         // before notify_all is done.
                         std::lock_guard l(mu);
                         answer = std::move(a);
                         cv.notify_all();
                       })};
    EXPECT_TRUE(dispatcher.dispatch(req)) << name;
    std::unique_lock l(mu);
    // The predicate also covers a command that answered inside dispatch, before this wait began;
    // no notification would come after that.
    EXPECT_TRUE(cv.wait_for(l, 10s, [&] { return answer.has_value(); }));
    if (!answer) return std::string("no answer");
    // Answers that arrive as ready-made JSON text are parsed, so the tests can look for the Json
    // alternative alone.
    if (auto* t = std::get_if<JsonText>(&*answer)) return Json::parse(t->text);
    return std::move(*answer);
  }

  // The last list the gateway got for the id, as name -> urls pairs.
  std::optional<RemoteList> last_synced(const std::string& id) {
    std::lock_guard l(gateway.mu);
    // Walks from the newest request backwards. A nullopt result means that no list was sent for
    // the id, while an empty list means that the gateway was told there are no remotes.
    for (auto it = gateway.synced.rbegin(); it != gateway.synced.rend(); ++it) {
      if (it->repo_id() != id) continue;
      RemoteList out;
      for (const auto& d : it->remotes()) out.push_back(RemoteRefPayload{d.name(), {d.urls().begin(), d.urls().end()}});
      return out;
    }
    return std::nullopt;
  }
  std::size_t sync_count() {
    std::lock_guard l(gateway.mu);
    return gateway.synced.size();
  }
  // Returns a copy made under the table's lock. An unknown id makes at() throw, which fails the
  // test, so callers use it for repositories they have put in the table.
  RemoteList table(const std::string& id) {
    std::lock_guard l(app.remotes.mu);
    return app.remotes.entries.at(id);
  }

  testing::TempDir dir;
  std::optional<std::string> old_run_dir;
  // Declared before the server, and therefore destroyed after it, because the server holds plain
  // pointers to the gateway's services. In the same way the dispatcher goes before the app state
  // it refers to.
  RecordingGateway gateway;
  std::unique_ptr<grpc::Server> server;
  AppState app;
  ostrel::TaskExecutor tasks{ostrel::TaskExecutor::kUnbounded};
  Dispatcher dispatcher{app};
};

// The credential id is built from the remote name at creation, so it still tells where a record
// came from after a rename: the record made for "origin" keeps "cred-origin".
formats::RepoRemoteAccountBinding binding(const std::string& repo, const std::string& remote) {
  return formats::RepoRemoteAccountBinding{repo, remote, "github", "github.com", "cred-" + remote};
}

TEST_F(RemoteFollowUps, TableBindingsAndGatewayMoveTogether) {
  remember_repo_remotes(app.remotes, "r1", list({{"origin", {"u1"}}, {"up", {"u2", "p2"}}}));
  ASSERT_TRUE(formats::save_repo_remote_account_bindings(
      {binding("r1", "origin"), binding("r1", "up"), binding("r2", "origin")}));

  // Steps build on each other: the expected list is the state the next step starts from, so their
  // order cannot be changed freely.
  struct Step {
    const char* cmd;
    Json args;
    RemoteList expected;
  };
  // The padding is part of the test. " u3 " has to be stored as "u3", and the new name ends in a
  // no-break space, so trimming plain ASCII blanks would not be enough. The fourth step clears the
  // push URL, taking {u9, p2} to {u9}.
  const Step steps[] = {
      {"rpc_repo_add_remote", Json{{"name", "fork"}, {"url", " u3 "}},
       list({{"origin", {"u1"}}, {"up", {"u2", "p2"}}, {"fork", {"u3"}}})},
      // The service trims the names: the padded rename and URL change reach the right entry.
      {"rpc_repo_rename_remote", Json{{"name", " origin "}, {"newName", "main\u00a0"}},
       list({{"main", {"u1"}}, {"up", {"u2", "p2"}}, {"fork", {"u3"}}})},
      {"rpc_repo_set_remote_url", Json{{"name", " up"}, {"url", "u9"}},
       list({{"main", {"u1"}}, {"up", {"u9", "p2"}}, {"fork", {"u3"}}})},
      {"rpc_repo_set_remote_url", Json{{"name", "up"}, {"url", ""}, {"pushUrl", true}, {"clearPushUrl", true}},
       list({{"main", {"u1"}}, {"up", {"u9"}}, {"fork", {"u3"}}})},
      {"rpc_repo_remove_remote", Json{{"name", "fork "}}, list({{"main", {"u1"}}, {"up", {"u9"}}})},
  };
  for (const auto& step : steps) {
    Json args = step.args;
    args["repoId"] = "r1";
    auto answer = run(step.cmd, args);
    ASSERT_TRUE(std::holds_alternative<Json>(answer)) << commands::answer_error(answer).value_or(nullptr).dump();
    EXPECT_TRUE(std::get<Json>(answer).is_null());
    // Nothing is waited for between the answer and these checks, so a command has to finish the
    // table update and the gateway sync before it answers.
    EXPECT_EQ(table("r1"), step.expected) << step.cmd;
    EXPECT_EQ(last_synced("r1"), std::optional<RemoteList>(step.expected)) << step.cmd;
  }
  // The binding followed the rename; the URL change dropped "up"'s; the other repository's stays.
  auto file = formats::load_repo_remote_account_bindings().value().bindings;
  // Three records were saved and "up"'s is gone. The r2 record was saved last but now comes first,
  // as the renamed record ends up behind it.
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].repo_id, "r2");
  EXPECT_EQ(file[1].remote_name, "main");
  EXPECT_EQ(file[1].credential_id, "cred-origin");
}

TEST_F(RemoteFollowUps, RefusedOrUnseenChangesLeaveTableAndGatewayAlone) {
  remember_repo_remotes(app.remotes, "r1", list({{"origin", {"u1"}}}));
  // The name "refuse" makes the gateway fail the edit itself, so no follow-up may run: the table
  // keeps its one entry and no list is sent.
  auto refused = run("rpc_repo_add_remote", Json{{"repoId", "r1"}, {"name", "refuse"}, {"url", "x"}});
  ASSERT_TRUE(std::holds_alternative<commands::Failure>(refused));
  EXPECT_EQ(std::get<commands::Failure>(refused).code, "Internal");
  EXPECT_THAT(std::get<commands::Failure>(refused).message, ::testing::StartsWith("GIT.REPO.REFUSED"));
  EXPECT_EQ(table("r1"), list({{"origin", {"u1"}}}));
  EXPECT_EQ(sync_count(), 0u);

  // An id the table never saw: the gateway is not told a one-remote or empty list.
  for (const char* cmd : {"rpc_repo_add_remote", "rpc_repo_remove_remote", "rpc_repo_set_remote_url"}) {
    auto r = run(cmd, Json{{"repoId", "unseen"}, {"name", "origin"}, {"url", "u"}});
    ASSERT_TRUE(std::holds_alternative<Json>(r)) << cmd;
  }
  // The repository id is not trimmed, unlike the remote names. The rename itself succeeds, but "
  // r1" matches no table entry, so there is nothing to update or send.
  auto renamed = run("rpc_repo_rename_remote", Json{{"repoId", " r1"}, {"name", "origin"}, {"newName", "x"}});
  ASSERT_TRUE(std::holds_alternative<Json>(renamed));
  EXPECT_EQ(sync_count(), 0u);
  // Confirms that looking up the unknown id did not create an empty entry, which a later edit
  // would take for a known repository.
  EXPECT_EQ(app.remotes.entries.count("unseen"), 0u);
  EXPECT_EQ(table("r1"), list({{"origin", {"u1"}}}));
}

TEST_F(RemoteFollowUps, BrokenBindingsFileIsReportedAndNeverRewritten) {
  remember_repo_remotes(app.remotes, "r1", list({{"origin", {"u1"}}}));
  // An ofstream does not create missing directories, so without this the write below would
  // silently do nothing.
  std::filesystem::create_directories(formats::repo_remote_account_bindings_path().value().parent_path());
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before a command reads it.
  std::ofstream(formats::repo_remote_account_bindings_path().value()) << "{not json";
  auto listed = run("rpc_repo_remote_account_bindings_list", Json{{"repoId", "r1"}});
  ASSERT_TRUE(std::holds_alternative<commands::Failure>(listed));
  EXPECT_THAT(std::get<commands::Failure>(listed).message,
              ::testing::StartsWith("invalid repo remote account bindings: "));
  auto removed = run("rpc_repo_remove_remote", Json{{"repoId", "r1"}, {"name", "origin"}});
  ASSERT_TRUE(std::holds_alternative<Json>(removed));  // the repository change stands
  // An empty list is sent here because r1 is in the table and has just lost its last remote. That
  // differs from an unseen id, for which nothing is sent.
  EXPECT_EQ(last_synced("r1"), std::optional<RemoteList>(RemoteList{}));
  std::ifstream in(formats::repo_remote_account_bindings_path().value());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{not json");
  // A blank id gives an empty list rather than the parse error, even though the broken file is
  // still in place.
  auto blank = run("rpc_repo_remote_account_bindings_list", Json{{"repoId", " "}});
  EXPECT_EQ(std::get<Json>(blank), Json::array());
}

TEST_F(RemoteFollowUps, BindingSetChecksTheCredentialAndKeepsTheFileWhole) {
  // A record of another repository serves as the witness: it has to survive the rejected calls,
  // the successful link and the removal.
  ASSERT_TRUE(formats::save_repo_remote_account_bindings({binding("r2", "origin")}));
  struct Case {
    Json args;          // repoId "r1", remoteName "origin" unless given
    const char* error;  // empty when it succeeds
  };
  // The rows go from provider through repository and remote name to the credential's existence,
  // kind, provider and host. The last row succeeds through normalisation: " GitHub " becomes
  // "github", the URL with user and path is reduced to "github.com", and " tok " loses its spaces.
  // The "tok" credential has no host of its own and is still accepted for github.com.
  const Case cases[] = {
      {Json{{"providerId", ""}, {"host", ""}, {"credentialId", "tok"}}, "Unsupported forge provider"},
      {Json{{"providerId", "forgejo"}, {"host", "x.org"}}, "Unsupported forge provider"},
      {Json{{"repoId", " "}, {"providerId", "github"}, {"host", ""}},
       "A repository must be open before linking a remote account."},
      {Json{{"remoteName", ""}, {"providerId", "github"}, {"host", ""}}, "A remote name is required."},
      {Json{{"providerId", "github"}, {"host", ""}, {"credentialId", "gone"}},
       "The selected credential no longer exists"},
      {Json{{"providerId", "github"}, {"host", ""}, {"credentialId", "ssh"}},
       "The default forge account must reference a token credential"},
      {Json{{"providerId", "github"}, {"host", ""}, {"credentialId", "lab"}},
       "The selected credential belongs to a different forge provider"},
      {Json{{"providerId", "github"}, {"host", "github.com"}, {"credentialId", "ghe"}},
       "The selected credential belongs to a different forge host"},
      {Json{{"providerId", " GitHub "}, {"host", "https://user@GitHub.com/x"}, {"credentialId", " tok "}}, ""},
  };
  for (const auto& c : cases) {
    Json args{{"repoId", "r1"}, {"remoteName", "origin"}};
    // Values of the row replace the defaults, so a row can blank out repoId or remoteName.
    args.update(c.args);
    auto answer = run("rpc_repo_remote_account_binding_set", args);
    if (*c.error) {
      ASSERT_TRUE(std::holds_alternative<commands::Failure>(answer)) << args.dump();
      EXPECT_EQ(std::get<commands::Failure>(answer).message, c.error);
      ASSERT_EQ(formats::load_repo_remote_account_bindings().value().bindings.size(), 1u);  // untouched
    } else {
      ASSERT_TRUE(std::holds_alternative<Json>(answer)) << commands::answer_error(answer).value_or(nullptr).dump();
      EXPECT_EQ(
          std::get<Json>(answer),
          Json::parse(R"([{"remote_name":"origin","provider_id":"github","host":"github.com","credential_id":"tok",)"
                      R"("credential_label":"label-tok","credential_username":"octo"}])"));
    }
  }
  // A null credential removes the link. The padded repository id and remote name still find the
  // record, so this command trims both.
  auto removed = run("rpc_repo_remote_account_binding_set", Json{{"repoId", " r1"},
                                                                 {"remoteName", "origin "},
                                                                 {"providerId", "github"},
                                                                 {"host", "github.com"},
                                                                 {"credentialId", nullptr}});
  ASSERT_TRUE(std::holds_alternative<Json>(removed));
  EXPECT_EQ(std::get<Json>(removed), Json::array());
  auto file = formats::load_repo_remote_account_bindings().value().bindings;
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].repo_id, "r2");
}

// Both threads read, change and write back the same file. If two updates overlapped, one would
// overwrite the other's record, and the counts at the end would be off.
TEST_F(RemoteFollowUps, ConcurrentSetsAndRenamesLoseNothing) {
  constexpr int kRounds = 40;
  std::jthread setter([&] {
    for (int i = 0; i < kRounds; ++i)
      ASSERT_TRUE(formats::update_repo_remote_account_bindings(app.account_files, [&](auto& records) {
        formats::upsert_repo_remote_account_binding(records, binding("set", "r" + std::to_string(i)));
      }));
  });
  std::jthread renamer([&] {
    // The record is created in the same thread as the renames, so the first one is certain to find
    // "n0".
    ASSERT_TRUE(formats::update_repo_remote_account_bindings(app.account_files, [&](auto& records) {
      formats::upsert_repo_remote_account_binding(records, binding("moved", "n0"));
    }));
    // Forty chained renames, n0 to n1 up to n39 to n40. Losing one would break the chain, and the
    // final name would not be n40.
    for (int i = 0; i < kRounds; ++i)
      ASSERT_TRUE(rename_bound_remote_account(app.account_files, "moved", "n" + std::to_string(i),
                                              "n" + std::to_string(i + 1)));
  });
  // Joined by hand because the file may be read only after both threads are done; the jthread
  // destructors would run too late for that.
  setter.join();
  renamer.join();
  auto file = formats::load_repo_remote_account_bindings().value().bindings;
  int set = 0, moved = 0;
  for (const auto& b : file) {
    if (b.repo_id == "set") ++set;
    if (b.repo_id == "moved") {
      ++moved;
      EXPECT_EQ(b.remote_name, "n" + std::to_string(kRounds));
    }
  }
  EXPECT_EQ(set, kRounds);
  EXPECT_EQ(moved, 1);
}

}  // namespace
}  // namespace ostrel::desktop::commands::remote
