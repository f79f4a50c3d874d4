// The credential service against a real Secret Service (the test command provides a private
// session bus with an unlocked keyring), over real gRPC, and git fetching its credentials from it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "service/credential_server.h"
#include "store/native_secret_store.h"
#include "store/secret_schema.h"
#include "tests/support.h"
#include "ostrel/common/atomic_file.h"
#include "ostrel/common/process.h"
#include "ostrel/common/rpc/token.h"
#include "ostrel/common/testing/git_http_server.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::cred::service {
namespace {

namespace v1 = gitclient::v1;
using metadata::load_metadata;
using metadata::persist_metadata;
using store::credential_secret_schema;
using store::kKeychainService;
using store::kNotFoundText;
using store::NativeSecretStore;
using testing::InProcessService;
using testing::TempDir;

// Accounts of every item in the keychain under our service name, as the keyring's own command-line
// client lists them (it also keeps this process clear of the search's own small leaks).
std::set<std::string> keychain_accounts() {
  // Filtering on the schema name as well as the service leaves out items that other programs
  // stored under other schemas.
  auto listed = run_process(
      {{"secret-tool", "search", "--all", "xdg:schema", credential_secret_schema()->name, "service", kKeychainService},
       {},
       std::nullopt,
       std::nullopt});
  // A set, so count(id) on the result is 0 or 1 and answers whether an account is present.
  std::set<std::string> accounts;
  // ADD_FAILURE records the failure and goes on; the ASSERT macros return void and cannot be used
  // in a function with a result.
  if (listed.exit_code != 0) ADD_FAILURE() << "secret-tool: " << listed.err;
  // It prints each item's label and secret on standard output, its attributes on standard error.
  const std::string key = "attribute.account = ";
  // The newline between the two streams keeps the last line of one from running into the first of
  // the other, which would hide an attribute line.
  std::istringstream lines(listed.out + "\n" + listed.err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key, 0) == 0) accounts.insert(line.substr(key.size()));
  return accounts;
}

// True when some file under `dir` holds `needle`.
bool any_file_contains(const std::filesystem::path& dir, const std::string& needle) {
  // Walks the whole tree and reads each regular file in full, so a secret left in a marker or
  // temporary file would be found as well.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file() && testing::read_text(e.path()).find(needle) != std::string::npos) return true;
  return false;
}

// A thin wrapper over the generated stub that gives every call a fresh ClientContext, because gRPC
// does not allow one to be reused. Its channel comes from make_backend_channel; a plain channel is
// refused, as EveryCallNeedsTheServiceToken shows.
struct Client {
  explicit Client(const std::string& address) : stub(v1::CredentialService::NewStub(make_backend_channel(address))) {}
  // Hands back the raw status, for tests that expect a refusal; save_ok is the form for saves that
  // must succeed.
  grpc::Status save(const v1::CredentialMetadata& cred, const std::string& secret, v1::CredentialMetadata* out) {
    grpc::ClientContext ctx;
    v1::SaveCredentialRequest req;
    *req.mutable_credential() = cred;
    req.set_secret(secret);
    return stub->SaveCredential(&ctx, req, out);
  }
  // A failed save is recorded but does not stop the test; the caller then gets an empty record,
  // with an empty id.
  v1::CredentialMetadata save_ok(const v1::CredentialMetadata& cred, const std::string& secret) {
    v1::CredentialMetadata out;
    auto st = save(cred, secret, &out);
    EXPECT_TRUE(st.ok()) << st.error_message();
    return out;
  }
  std::vector<v1::CredentialMetadata> list() {
    grpc::ClientContext ctx;
    v1::ListCredentialsResponse out;
    EXPECT_TRUE(stub->ListCredentials(&ctx, {}, &out).ok());
    // Copied out, because the response that owns the items ends with this call.
    return {out.items().begin(), out.items().end()};
  }
  grpc::Status reveal(const std::string& id, v1::CredentialSecret* out) {
    grpc::ClientContext ctx;
    v1::RevealCredentialRequest req;
    req.set_id(id);
    return stub->RevealCredential(&ctx, req, out);
  }
  grpc::Status remove(const std::string& id, v1::CredentialMetadata* out) {
    grpc::ClientContext ctx;
    v1::DeleteCredentialRequest req;
    req.set_id(id);
    return stub->DeleteCredential(&ctx, req, out);
  }
  std::unique_ptr<v1::CredentialService::Stub> stub;
};

// kind is a plain int so that tests can send numbers the service does not accept as a kind, such
// as 7.
v1::CredentialMetadata meta(const std::string& label, const std::string& id = "", int kind = 1,
                            const std::string& host = "", const std::string& username = "") {
  v1::CredentialMetadata m;
  m.set_id(id);
  m.set_label(label);
  m.set_kind(static_cast<v1::CredentialKind>(kind));
  m.set_host(host);
  m.set_username(username);
  m.set_service("forge");
  return m;
}

// The store alone, without the service. The second value has blanks at both ends and a multi-byte
// character, so trimming or a wrong encoding would show.
TEST(SecretServiceStore, StoresReplacesReadsAndDeletes) {
  NativeSecretStore store;
  const std::string id = "store-test-account";
  ASSERT_TRUE(store.set_secret(id, "first value"));
  ASSERT_TRUE(store.set_secret(id, " second \xE2\x9C\x93 "));
  EXPECT_EQ(*store.get_secret(id), " second \xE2\x9C\x93 ");
  EXPECT_EQ(keychain_accounts().count(id), 1u);
  ASSERT_TRUE(store.delete_secret(id));
  // With the item gone, reading and deleting must give the same error; the service can then treat
  // "missing" alike for both.
  for (const Error& e : {store.get_secret(id).error(), store.delete_secret(id).error()}) {
    EXPECT_EQ(e.code, ErrorCode::kNotFound);
    EXPECT_EQ(e.message, kNotFoundText);
  }
}

// Follows two credentials through their whole life and compares, after the steps, what the service
// answers, what the file holds and what the keychain lists.
TEST(CredentialService, SaveListRevealDeleteKeepFileAndKeychainInStep) {
  // Declared before the service, so the folder outlives it: locals are destroyed in reverse order.
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client c(svc.address());
  const auto file = run.path / "credentials" / "metadata.json";

  auto first = c.save_ok(meta("Work", "", 1, "github.com", "alice"), "  tok-first-91  ");
  // An empty id asks the service to make one: 36 characters is the text form of a UUID, 32 hex
  // digits and 4 hyphens.
  EXPECT_EQ(first.id().size(), 36u);
  // Comparing with a lowercased copy proves that there are no capitals, whichever digits were
  // drawn.
  EXPECT_EQ(first.id(), [&] {
    std::string lower = first.id();
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
  }());
  EXPECT_EQ(first.created_at_unix(), first.updated_at_unix());
  // A time in seconds would be near 1.7 thousand million, far below this bound, so mixed-up units
  // fail here.
  EXPECT_GT(first.created_at_unix(), 1'600'000'000'000u) << "times are milliseconds";
  EXPECT_EQ(keychain_accounts().count(first.id()), 1u);

  // Times have millisecond resolution; the pause gives the second save a later one, so "newest
  // first" below has a single right answer.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto second = c.save_ok(meta(" Home ", "my-id", 7), "tok-second-92");
  EXPECT_EQ(second.id(), "my-id");
  // Kind 7 was sent; a number outside the known range is answered as 0 and does not refuse the
  // save.
  EXPECT_EQ(second.kind(), 0);

  // The file follows the list: both records, in save order, no secret anywhere under the run dir.
  std::string text = testing::read_text(file);
  EXPECT_NE(text.find("\"id\": \"" + first.id() + "\""), std::string::npos);
  // The file keeps the order of saving, while the list below is sorted by time: the same two
  // records appear in opposite orders.
  EXPECT_LT(text.find(first.id()), text.find("my-id"));
  EXPECT_NE(text.find("\"label\": \" Home \""), std::string::npos);
  EXPECT_FALSE(any_file_contains(run.path, "tok-first-91"));
  EXPECT_FALSE(any_file_contains(run.path, "tok-second-92"));

  auto listed = c.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id(), "my-id") << "newest first";
  EXPECT_EQ(listed[1].username(), "alice");

  // Re-saving keeps the record's place and stored creation time, but answers the new time.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto again = meta("Work 2", first.id(), 1, "github.com", "alice");
  // A creation time sent by the client must not reach the file; the check on
  // reloaded[0].created_at confirms it.
  again.set_created_at_unix(0);
  auto resaved = c.save_ok(again, "tok-third-93");
  // The answer carries the time of this save in both fields, unlike the file, which keeps the
  // original creation time.
  EXPECT_EQ(resaved.created_at_unix(), resaved.updated_at_unix());
  auto reloaded = load_metadata(run.path);
  ASSERT_EQ(reloaded.size(), 2u);
  EXPECT_EQ(reloaded[0].id, first.id());
  EXPECT_EQ(reloaded[0].created_at, first.created_at_unix());
  EXPECT_EQ(reloaded[0].label, "Work 2");

  v1::CredentialSecret revealed;
  ASSERT_TRUE(c.reveal(first.id(), &revealed).ok());
  EXPECT_EQ(revealed.secret(), "tok-third-93");
  EXPECT_EQ(revealed.credential().label(), "Work 2");
  // Ids are matched exactly: a leading blank makes it another, unknown id.
  EXPECT_EQ(c.reveal(" " + first.id(), &revealed).error_code(), grpc::StatusCode::NOT_FOUND);

  v1::CredentialMetadata removed;
  ASSERT_TRUE(c.remove(first.id(), &removed).ok());
  EXPECT_EQ(removed.label(), "Work 2");
  EXPECT_EQ(keychain_accounts().count(first.id()), 0u);
  // Only the removed record may go; "my-id" is still needed below.
  ASSERT_EQ(load_metadata(run.path).size(), 1u);
  // A second delete finds no record, so it fails at the metadata and not at the keychain.
  auto st = c.remove(first.id(), &removed);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(st.error_message(), "credential not found");

  // A keychain item removed behind the service's back: reveal fails, delete still succeeds.
  ASSERT_TRUE(NativeSecretStore().delete_secret("my-id"));
  st = c.reveal("my-id", &revealed);
  // INTERNAL and not NOT_FOUND, because the record exists and only its secret is gone.
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(),
            "Failed to read secret: Native secure credential storage is unavailable: No matching entry found in secure "
            "storage");
  // Were a missing keychain item to fail the delete, such a record could never be removed.
  ASSERT_TRUE(c.remove("my-id", &removed).ok());
  EXPECT_EQ(testing::read_text(file), "[]");
}

// The second case breaks two rules at once and must name the label, which fixes the order of the
// checks. The third uses U+3000, the ideographic space (bytes E3 80 80), so blank means more than
// ASCII blanks.
TEST(CredentialService, RefusesIncompleteSavesInOrder) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client c(svc.address());
  struct Case {
    const char* name;
    bool with_credential;
    const char* label;
    const char* secret;
    const char* message;
  };
  const Case cases[] = {
      {"no credential", false, "", "s", "credential is required"},
      {"blank label and secret", true, " \t", "", "label is required"},
      {"blank secret", true, "ok", " \xE3\x80\x80 ", "secret is required"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    grpc::ClientContext ctx;
    v1::SaveCredentialRequest req;
    // When skipped, the field is absent from the request, which protobuf tells apart from an empty
    // credential.
    if (k.with_credential) req.mutable_credential()->set_label(k.label);
    req.set_secret(k.secret);
    v1::CredentialMetadata out;
    auto st = c.stub->SaveCredential(&ctx, req, &out);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_EQ(st.error_message(), k.message);
  }
  // A refused save must leave no trace: not even the folder is created.
  EXPECT_FALSE(std::filesystem::exists(run.path / "credentials"));
}

// An id the keychain would cut at a NUL reached another credential's secret; such ids and ids
// that would leave a folder are refused, and the other credential stays whole.
TEST(CredentialService, RefusesIdsThatAreNotPlain) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client c(svc.address());
  const std::string u = c.save_ok(meta("Victim", "victim-id"), "victim-secret").id();
  // The explicit length 2 keeps the NUL; built from the literal alone, the string would be empty
  // and the id equal to the existing one. The other ids cover a path separator, dots and control
  // characters, 0x7F among them.
  for (const std::string& id : {u + std::string("\0x", 2), std::string("a/b"), std::string(".."), std::string("a..b"),
                                std::string("tab\tid"), std::string("del\x7f"), std::string("line\nbreak")}) {
    v1::CredentialMetadata out;
    auto st = c.save(meta("Attacker", id), "attacker-secret", &out);
    EXPECT_EQ(st.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << id;
    EXPECT_EQ(st.error_message(), kNotPlainIdText);
  }
  v1::CredentialSecret revealed;
  ASSERT_TRUE(c.reveal(u, &revealed).ok());
  EXPECT_EQ(revealed.secret(), "victim-secret");
  // One entry left shows that none of the refused saves added a record.
  EXPECT_EQ(c.list().size(), 1u);
  v1::CredentialMetadata removed;
  // The run folder vanishes with the test, but the keychain is shared by all tests here, so items
  // are removed explicitly.
  EXPECT_TRUE(c.remove(u, &removed).ok());
}

TEST(CredentialService, SecretsComeBackByteForByte) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client c(svc.address());
  // Covers blanks at both ends, a NUL in the middle, a tab and a newline, and non-ASCII spaces. A
  // secret of blanks only is refused, yet blanks around other text must come back untouched.
  for (const std::string& secret : {std::string("  padded  "), std::string("a\0b", 3), std::string("\ttoken\n"),
                                    std::string("\xE3\x80\x80x\xE3\x80\x80")}) {
    const std::string id = c.save_ok(meta("Exact"), secret).id();
    v1::CredentialSecret revealed;
    ASSERT_TRUE(c.reveal(id, &revealed).ok());
    // The size is printed because a lost NUL or blank is hard to see in the text.
    EXPECT_EQ(revealed.secret(), secret) << secret.size();
    v1::CredentialMetadata removed;
    EXPECT_TRUE(c.remove(id, &removed).ok());
  }
}

// The state a crash between the keychain write and the metadata write leaves: a pending marker
// and a keychain item that no metadata lists. Start-up removes the item and keeps listed ones.
TEST(CredentialService, StartUpSettlesWritesACrashInterrupted) {
  TempDir run;
  // Shared by both service instances, as the real keychain would outlast a crash.
  auto keychain = std::make_shared<NativeSecretStore>();
  std::string listed_id;
  {
    InProcessService svc(run.path, keychain);
    listed_id = Client(svc.address()).save_ok(meta("Listed"), "listed-secret").id();
    // One marker for each state a crash can leave: a record and a secret, a secret without a
    // record, and neither of them.
    for (const std::string& id : {listed_id, std::string("orphan-after-crash"), std::string("never-written")})
      ASSERT_TRUE(svc.runtime->mark_pending(id));
    // Written past the service, so no metadata record comes to exist for it.
    ASSERT_TRUE(keychain->set_secret("orphan-after-crash", "lost-secret"));
  }
  // Confirms that the leftover is really there; otherwise its absence after the restart would
  // prove nothing.
  ASSERT_EQ(keychain_accounts().count("orphan-after-crash"), 1u);
  // The first service ended with the block above, so this one starts on the same folder as after a
  // crash.
  InProcessService restarted(run.path, keychain);
  EXPECT_EQ(keychain_accounts().count("orphan-after-crash"), 0u) << "no secret stays unreachable";
  EXPECT_EQ(keychain_accounts().count(listed_id), 1u);
  // All three markers must be gone, also the one whose item never existed; a marker that stayed
  // would be handled again at the next start.
  EXPECT_TRUE(std::filesystem::is_empty(run.path / "credentials" / "pending"));
  Client c(restarted.address());
  ASSERT_EQ(c.list().size(), 1u);
  v1::CredentialSecret revealed;
  ASSERT_TRUE(c.reveal(listed_id, &revealed).ok());
  EXPECT_EQ(revealed.secret(), "listed-secret");
  v1::CredentialMetadata removed;
  EXPECT_TRUE(c.remove(listed_id, &removed).ok());
  // An ordinary delete must leave no marker behind either.
  EXPECT_TRUE(std::filesystem::is_empty(run.path / "credentials" / "pending"));
}

TEST(CredentialService, ListsEqualTimesInFileOrder) {
  TempDir run;
  // Written before the service starts, so it loads these records. The update times are 5, 9 and 5:
  // "b" comes first, and "a" and "c" tie and must keep their file order, which an unstable sort
  // could swap.
  ASSERT_TRUE(persist_metadata(
      run.path, {{"a", "A", "", 1, 1, 5, "", ""}, {"b", "B", "", 1, 1, 9, "", ""}, {"c", "C", "", 9, 1, 5, "", ""}}));
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  auto listed = Client(svc.address()).list();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id(), "b");
  EXPECT_EQ(listed[1].id(), "a");
  EXPECT_EQ(listed[2].id(), "c");
  EXPECT_EQ(listed[2].kind(), 0) << "a kind outside 0..4 is answered as 0";
}

// Saves that overlap must not lose each other's records: if two read the same list and each wrote
// back its own addition, fewer than eight would remain.
TEST(CredentialService, ConcurrentSavesAllReachFileAndKeychain) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  // i is captured by value, since the loop changes it while the threads run. Each thread makes its
  // own client and saves under its own id.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      Client c(svc.address());
      c.save_ok(meta("L" + std::to_string(i), "par-" + std::to_string(i)), "secret-" + std::to_string(i));
    });
  // Joining first means that all saves were answered before the file is read.
  for (auto& t : threads) t.join();
  auto records = load_metadata(run.path);
  EXPECT_EQ(records.size(), static_cast<size_t>(kThreads));
  Client c(svc.address());
  for (int i = 0; i < kThreads; ++i) {
    std::string id = "par-" + std::to_string(i);
    // Checks that each id kept its own secret and none were crossed between threads.
    v1::CredentialSecret revealed;
    ASSERT_TRUE(c.reveal(id, &revealed).ok()) << id;
    EXPECT_EQ(revealed.secret(), "secret-" + std::to_string(i));
    v1::CredentialMetadata removed;
    EXPECT_TRUE(c.remove(id, &removed).ok());
  }
}

TEST(CredentialService, EveryCallNeedsTheServiceToken) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client(svc.address()).save_ok(meta("L", "tokened"), "hidden-55");
  // A channel made by gRPC directly, with nothing added to its calls, stands for a program that
  // lacks the token.
  auto bare = v1::CredentialService::NewStub(grpc::CreateChannel(svc.address(), grpc::InsecureChannelCredentials()));
  grpc::ClientContext ctx;
  v1::RevealCredentialRequest req;
  // The id exists, so the refusal can only come from the missing token and not from an unknown
  // record.
  req.set_id("tokened");
  v1::CredentialSecret out;
  auto st = bare->RevealCredential(&ctx, req, &out);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::UNAUTHENTICATED);
  EXPECT_EQ(st.error_message(), "missing or invalid service token");
  // The refusal must carry no part of the answer.
  EXPECT_TRUE(out.secret().empty());
  // Deleted straight from the keychain as clean-up; the record goes with the run folder.
  ASSERT_TRUE(NativeSecretStore().delete_secret("tokened"));
}

// The status call tries the storage with an item of its own, so the test also looks for what it
// may have left.
TEST(CredentialService, StorageProbeWorksAndLeavesNothingBehind) {
  TempDir run;
  InProcessService svc(run.path, std::make_shared<NativeSecretStore>());
  Client c(svc.address());
  grpc::ClientContext ctx;
  v1::CredentialStorageStatus status;
  ASSERT_TRUE(c.stub->GetCredentialStorageStatus(&ctx, {}, &status).ok());
  EXPECT_TRUE(status.available()) << status.detail();
  EXPECT_EQ(status.detail(), "");
  // rfind with position 0 tests for a prefix: 0 would mean the account begins with the probe's
  // name.
  for (const auto& account : keychain_accounts()) EXPECT_NE(account.rfind("__ostrel_probe__", 0), 0u) << account;
}

// Runs the real program twice on one run folder, so what the second one knows must come from the
// file and the keychain.
TEST(CredentialProgram, KeepsCredentialsAcrossRestarts) {
  const char* bin = std::getenv("OSTREL_CRED_BIN");
  // Skipped rather than failed where no program path is given.
  if (!bin) GTEST_SKIP() << "OSTREL_CRED_BIN not set";
  TempDir run;
  // Chosen once and used for both runs, so clients and programs agree on the address.
  std::string addr = "127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
  std::vector<std::string> env = {"OSTREL_CRED_ADDR=" + addr, "OSTREL_RUN_DIR=" + run.path.string()};
  auto connect = [&] {
    auto channel = make_backend_channel(addr);
    // The program needs time to start listening; waiting for the connection, at most ten seconds,
    // keeps the first call from failing too early.
    EXPECT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)));
    return channel;
  };
  std::string id;
  {
    testing::Child cred({bin}, env);
    connect();
    id = Client(addr).save_ok(meta("Persisted"), "kept-secret-77").id();
  }
  // The first Child ended with its block, which leaves the port to this one.
  testing::Child cred({bin}, env);
  connect();
  Client c(addr);
  auto listed = c.list();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].label(), "Persisted");
  v1::CredentialSecret revealed;
  ASSERT_TRUE(c.reveal(id, &revealed).ok());
  EXPECT_EQ(revealed.secret(), "kept-secret-77");
  v1::CredentialMetadata removed;
  EXPECT_TRUE(c.remove(id, &removed).ok());
}

// ---- git over HTTP with Basic authentication, credentials only from our helper ----

testing::CmdResult git(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
  // Arguments are passed as a list, so paths and URLs need no quoting here.
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::run(argv, cwd, {}, env);
}

// Pushes the same commit twice, first with nothing stored and then with a matching credential, so
// the difference comes from the helper alone.
TEST(GitOverHttp, PushUsesOnlyTheHelpersCredential) {
  const char* helper_bin = std::getenv("OSTREL_GIT_CORE_BIN");
  if (!helper_bin) GTEST_SKIP() << "OSTREL_GIT_CORE_BIN not set";
  TempDir tmp;
  auto run_dir = tmp.path / "run";
  std::filesystem::create_directories(run_dir);
  InProcessService svc(run_dir, std::make_shared<NativeSecretStore>());
  Client c(svc.address());

  // An isolated git: no user or system configuration, no prompts.
  std::vector<std::string> base_env = {"HOME=" + tmp.path.string(),
                                       "GIT_CONFIG_NOSYSTEM=1",
                                       "GIT_TERMINAL_PROMPT=0",
                                       "GIT_AUTHOR_NAME=T",
                                       "GIT_AUTHOR_EMAIL=t@example.com",
                                       "GIT_COMMITTER_NAME=T",
                                       "GIT_COMMITTER_EMAIL=t@example.com",
                                       "GIT_ASKPASS",
                                       "SSH_ASKPASS"};
  ASSERT_EQ(git(tmp.path, {"init", "-q", "--bare", "srv/repo.git"}, base_env).status, 0);
  // Turns on the push side of git's HTTP service for this repository.
  ASSERT_EQ(git(tmp.path / "srv" / "repo.git", {"config", "http.receivepack", "true"}, base_env).status, 0);
  // The branch name is set explicitly because the pushes name "main" and git's default can differ.
  ASSERT_EQ(git(tmp.path, {"init", "-q", "-b", "main", "work"}, base_env).status, 0);
  std::ofstream(tmp.path / "work" / "f.txt") << "hello\n";
  ASSERT_EQ(git(tmp.path / "work", {"add", "f.txt"}, base_env).status, 0);
  ASSERT_EQ(git(tmp.path / "work", {"commit", "-q", "-m", "one"}, base_env).status, 0);

  // The server accepts this one login; the token saved further down must be the same text.
  ostrel::testing::GitHttpServer server(tmp.path / "srv", "alice", "push-token-314");
  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/repo.git";

  // The helper as the git service configures it: a quoted program path, run through the shell.
  std::vector<std::string> helper_env = base_env;
  // git reads extra configuration from numbered variables, and GIT_CONFIG_COUNT must equal the
  // number of pairs, here two. The leading "!" makes the helper a shell command, with quotes that
  // keep a path with blanks in one piece. The last two entries tell the helper where the service
  // and its run folder are.
  for (const std::string& e :
       std::vector<std::string>{"GIT_CONFIG_COUNT=2", "GIT_CONFIG_KEY_0=credential.helper",
                                "GIT_CONFIG_VALUE_0=!\"" + std::string(helper_bin) + "\" credential-helper",
                                "GIT_CONFIG_KEY_1=credential.useHttpPath", "GIT_CONFIG_VALUE_1=true",
                                "OSTREL_CRED_ADDR=" + svc.address(), "OSTREL_RUN_DIR=" + run_dir.string()})
    helper_env.push_back(e);
  // git passes no service token on: the helper reads it from the run directory, where our
  // programs leave the token in use.
  std::filesystem::create_directories(run_dir / "security");
  // Mode 0600, as the token opens the whole service.
  EXPECT_TRUE(
      ostrel::write_file_atomic(run_dir / "security" / "service_token", ostrel::service_token().value(), 0600).ok());

  // Nothing stored yet: git gets no credential and the push is refused.
  auto refused = git(tmp.path / "work", {"push", url, "main"}, helper_env);
  // The exit status alone could come from any fault; the server's count of refusals shows that the
  // login was what failed.
  EXPECT_NE(refused.status, 0);
  EXPECT_GT(server.refused(), 0);

  // The login belongs to the server's own port, as git asks for it.
  c.save_ok(meta("Loopback forge", "", 1, "http://127.0.0.1:" + std::to_string(server.port()), "alice"),
            "push-token-314");
  auto pushed = git(tmp.path / "work", {"push", url, "main"}, helper_env);
  ASSERT_EQ(pushed.status, 0) << pushed.err;
  // Equal commit ids on both sides prove that the push arrived, beyond git reporting success.
  auto head = git(tmp.path / "srv" / "repo.git", {"rev-parse", "main"}, base_env);
  auto local = git(tmp.path / "work", {"rev-parse", "HEAD"}, base_env);
  EXPECT_EQ(head.out, local.out);
  // git's messages may name the URL but must not show the token.
  EXPECT_EQ(pushed.err.find("push-token-314"), std::string::npos);

  // The id was generated by the service, so clean-up goes by the list; results are ignored because
  // this is no part of the test.
  for (const auto& item : c.list()) {
    v1::CredentialMetadata removed;
    c.remove(item.id(), &removed);
  }
}

}  // namespace
}  // namespace ostrel::cred::service
