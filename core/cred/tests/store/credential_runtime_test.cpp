// Secret writing and reading around the keychain, and the service when no Secret Service answers
// (this test runs without a session bus).
#include "store/credential_runtime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "store/native_secret_store.h"
#include "tests/support.h"
#include "ostrel/common/testing/other_user.h"
#include "ostrel/common/testing/ports.h"

namespace ostrel::cred::store {
namespace {

using metadata::load_metadata;
using testing::InProcessService;
using testing::TempDir;
namespace v1 = gitclient::v1;

// A keychain that can be told to refuse, for the legacy-file rules.
struct FakeStore final : SecretStore {
  // Keyed by credential id. Tests look in here to see what reached the keychain, and erase from it
  // to imitate an item that vanished on its own.
  std::map<std::string, std::string> items;
  bool refuse_writes = false;
  bool refuse_deletes = false;
  // Applies only to ids that are in `items`; a missing one still answers not found. Empty means
  // truthful reads, so an empty secret can't be imitated through this field.
  std::string changed_read;  // when set, reads answer this instead
  Result<> set_secret(const std::string& id, const std::string& secret) override {
    if (refuse_writes) return Error{ErrorCode::kUnavailable, "Couldn't access platform secure storage: locked"};
    items[id] = secret;
    return success();
  }
  Result<std::string> get_secret(const std::string& id) override {
    auto it = items.find(id);
    if (it == items.end()) return not_found(kNotFoundText);
    return changed_read.empty() ? it->second : changed_read;
  }
  Result<> delete_secret(const std::string& id) override {
    // Refuses before erasing, so after a failed delete the item is still in the map, as it would
    // be in a busy keychain.
    if (refuse_deletes) return internal_error("Platform secure storage failure: busy");
    if (!items.erase(id)) return not_found(kNotFoundText);
    return success();
  }
};

// Creates the parent folders first, because an ofstream can't open a file in a folder that doesn't
// exist. The stream is a temporary, so the text is flushed and closed when the statement ends.
void touch(const std::filesystem::path& p) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << "legacy plaintext";
}

// A success becomes a marker text, so a call that should have failed shows up as a readable
// mismatch instead of reading an error that isn't there.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? "<no error>" : r.error().message;
}

TEST(Runtime, LegacyFilesAreDetectedAndDeletedButNeverRead) {
  TempDir tmp;
  auto store = std::make_shared<FakeStore>();
  // The runtime and the test share one store, so flipping a flag on `store` changes how the next
  // call on `rt` ends.
  CredentialRuntime rt(tmp.path, store);
  auto legacy = tmp.path / "credentials" / "secrets" / "abc.secret";

  EXPECT_EQ(error_of(rt.read_secret("abc")),
            "Native secure credential storage is unavailable: No matching entry found in secure storage");
  touch(legacy);
  // The keychain still has no such item; the file alone changes the error. The message names the
  // path but returns none of the file's text.
  EXPECT_EQ(error_of(rt.read_secret("abc")), "Legacy plaintext fallback detected at " + legacy.string() +
                                                 ". Re-save this credential once secure OS storage is available.");
  EXPECT_TRUE(std::filesystem::exists(legacy));

  // With the keychain refusing, the legacy file is the only copy of the secret, so a failed save
  // must not delete it. Nor may the new secret land in a file named by the bare id.
  store->refuse_writes = true;
  EXPECT_EQ(error_of(rt.store_secret("abc", "s3cret")), kStoreUnavailableText);
  EXPECT_TRUE(std::filesystem::exists(legacy));
  EXPECT_FALSE(std::filesystem::exists(tmp.path / "credentials" / "secrets" / "abc"));

  store->refuse_writes = false;
  ASSERT_TRUE(rt.store_secret("abc", "s3cret"));
  EXPECT_FALSE(std::filesystem::exists(legacy));
  // The answer is the saved value and not "legacy plaintext", so it came from the keychain.
  EXPECT_EQ(*rt.read_secret("abc"), "s3cret");
}

TEST(Runtime, IdsWithASlashHaveNoLegacyFile) {
  TempDir tmp;
  CredentialRuntime rt(tmp.path, std::make_shared<FakeStore>());
  EXPECT_FALSE(rt.fallback_secret_path("../../etc/passwd"));
  // This is where a plain join would lead: "../x" under credentials/secrets with ".secret" added
  // resolves to credentials/x.secret. The read must not report that file, and the save below must
  // not delete it, though the keychain itself accepts the id.
  auto outside = tmp.path / "credentials" / "x.secret";
  touch(outside);
  EXPECT_EQ(error_of(rt.read_secret("../x")),
            "Native secure credential storage is unavailable: No matching entry found in secure storage");
  ASSERT_TRUE(rt.store_secret("../x", "v"));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST(Runtime, ProbeReportsEachWayOfFailing) {
  TempDir tmp;
  auto store = std::make_shared<FakeStore>();
  CredentialRuntime rt(tmp.path, store);

  auto ok = rt.probe_secure_storage_status();
  EXPECT_TRUE(ok.available);
  EXPECT_EQ(ok.message, kStorageAvailableText);
  EXPECT_EQ(ok.detail, "");
  EXPECT_TRUE(store->items.empty()) << "the probe item was left behind";

  // The write succeeds and only the value read back differs, so the probe has to compare the
  // secrets and not just the result codes. Each fault is switched off again before the next, which
  // leaves every probe a single cause.
  store->changed_read = "something else";
  auto changed = rt.probe_secure_storage_status();
  EXPECT_FALSE(changed.available);
  EXPECT_EQ(changed.detail, "Secure storage probe returned a different secret than the one that was written.");
  store->changed_read.clear();

  // Writing and reading work here and only removing the probe item fails. That alone is enough to
  // report the storage as unavailable.
  store->refuse_deletes = true;
  auto cleanup = rt.probe_secure_storage_status();
  EXPECT_FALSE(cleanup.available);
  EXPECT_EQ(cleanup.detail, "Native secure credential storage cleanup failed: Platform secure storage failure: busy");
  store->refuse_deletes = false;

  // When the very first step fails, the detail repeats the general message; the two cases above
  // put their own text there.
  store->refuse_writes = true;
  auto refused = rt.probe_secure_storage_status();
  EXPECT_FALSE(refused.available);
  EXPECT_EQ(refused.message, kStoreUnavailableText);
  EXPECT_EQ(refused.detail, refused.message);
}

TEST(Runtime, RunDirectoryFollowsTheSharedRule) {
  TempDir tmp;
  // The path string is a temporary that lives until the end of this statement, which is enough
  // because setenv copies the value. The guard is declared after `tmp`, so the variable is
  // restored before the folder goes.
  testing::ScopedEnv run("OSTREL_RUN_DIR", (tmp.path / "r").c_str());
  EXPECT_EQ(*resolve_run_dir(), tmp.path / "r");
  // Nothing in the test creates "r"; resolving the run directory does.
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path / "r"));
}

// The service's bookkeeping around keychain and file failures (the keychain itself is a double here;
// the real one is exercised by the service test).
TEST(ServiceBookkeeping, PersistFailuresAndDeletesAroundLegacyFiles) {
  TempDir tmp;
  auto store = std::make_shared<FakeStore>();
  InProcessService svc(tmp.path, store);
  auto stub = v1::CredentialService::NewStub(make_backend_channel(svc.address()));
  auto save = [&](const std::string& id, v1::CredentialMetadata* out) {
    // gRPC allows a ClientContext to serve one call only, so each helper makes a new one every
    // time.
    grpc::ClientContext ctx;
    v1::SaveCredentialRequest req;
    req.mutable_credential()->set_id(id);
    req.mutable_credential()->set_label("L");
    req.set_secret("s");
    return stub->SaveCredential(&ctx, req, out);
  };
  auto remove = [&](const std::string& id, v1::CredentialMetadata* out) {
    grpc::ClientContext ctx;
    v1::DeleteCredentialRequest req;
    req.set_id(id);
    return stub->DeleteCredential(&ctx, req, out);
  };

  // A file where the folder belongs: the save fails before the keychain is written, so no
  // secret is left that nothing lists.
  std::ofstream(tmp.path / "credentials") << "not a folder";
  v1::CredentialMetadata out;
  auto st = save("a", &out);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  // rfind with position 0 can match only at the start, which makes this a prefix test. The text
  // after the prefix is printed on failure but not compared.
  EXPECT_EQ(st.error_message().rfind("Failed to persist metadata: ", 0), 0u) << st.error_message();
  EXPECT_EQ(store->items.count("a"), 0u);
  // Removing the obstacle is enough: the same running service then saves "a" without a restart.
  std::filesystem::remove(tmp.path / "credentials");
  ASSERT_TRUE(save("a", &out).ok());
  ASSERT_TRUE(save("b", &out).ok());
  // Loads from the run directory instead of asking the service, so it checks what was really
  // persisted.
  EXPECT_EQ(load_metadata(tmp.path).size(), 2u);

  // Deleting removes the legacy file; a keychain item already gone is only a warning.
  touch(tmp.path / "credentials" / "secrets" / "a.secret");
  store->items.erase("a");
  ASSERT_TRUE(remove("a", &out).ok());
  // `out` last held the reply for "b", so finding "a" shows that the delete filled in the metadata
  // of the credential it removed.
  EXPECT_EQ(out.id(), "a");
  EXPECT_FALSE(std::filesystem::exists(tmp.path / "credentials" / "secrets" / "a.secret"));
  EXPECT_EQ(load_metadata(tmp.path).size(), 1u);
}

// No session bus in this process: the real keychain layer must fail, and nothing may land in a file.
TEST(NoSecretService, StorageStatusAndSavesReportTheKeychainAsUnavailable) {
  // An assertion and not an expectation: with a bus present, the calls below could reach the real
  // keychain of whoever runs the test.
  ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through ctest, which removes the bus";
  NativeSecretStore native;
  std::string err = error_of(native.get_secret("x"));
  EXPECT_EQ(err.rfind("Couldn't access platform secure storage: ", 0), 0u) << err;
  // The complaint is about the empty id and not about access, although no keychain can be reached,
  // so the id is checked first.
  EXPECT_EQ(error_of(native.set_secret("", "v")), "Attribute user is invalid: cannot be empty");

  TempDir tmp;
  InProcessService svc(tmp.path, std::make_shared<NativeSecretStore>());
  auto stub = v1::CredentialService::NewStub(make_backend_channel(svc.address()));

  grpc::ClientContext c1;
  v1::CredentialStorageStatus status;
  auto probe_status = stub->GetCredentialStorageStatus(&c1, {}, &status);
  // An unreachable keychain is a normal answer to this call: the RPC succeeds and the reply
  // carries the bad news. The save further down, in contrast, fails as an RPC.
  ASSERT_TRUE(probe_status.ok()) << probe_status.error_message();
  EXPECT_FALSE(status.available());
  EXPECT_EQ(status.message(), kStoreUnavailableText);
  EXPECT_EQ(status.detail(), kStoreUnavailableText);

  grpc::ClientContext c2;
  v1::SaveCredentialRequest save;
  save.mutable_credential()->set_label("l");
  save.set_secret("never-on-disk-7731");
  v1::CredentialMetadata saved;
  auto st = stub->SaveCredential(&c2, save, &saved);
  EXPECT_EQ(st.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(st.error_message(), std::string("Failed to store secret: ") + kStoreUnavailableText);
  // With an error code the iterator doesn't throw when the folder was never created; it equals the
  // end iterator and the loop runs zero times, which is also a pass.
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp.path / "credentials", ec))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
}

TEST(NoSecretService, TheProgramStartsAndAnswersStatus) {
  TempDir tmp;
  const char* bin = std::getenv("OSTREL_CRED_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_CRED_BIN not set";
  struct Refusal {
    const char* addr;
    const char* report;
  };
  // The first two, a host name and an IP without a port, fail while the address is parsed. The
  // third parses well and is refused only when the service is about to listen, hence the different
  // heading.
  const Refusal refusals[] = {
      {"localhost:60058",
       "Error: invalid credential service address\n\nCaused by:\n    invalid socket address syntax\n"},
      {"127.0.0.1", "Error: invalid credential service address\n\nCaused by:\n    invalid socket address syntax\n"},
      {"192.0.2.1:60058",
       "Error: credential service failed\n\nCaused by:\n    refusing to listen on 192.0.2.1:60058: "
       "only loopback addresses are allowed\n"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.addr);
    auto result =
        testing::run({bin}, {}, {}, {std::string("OSTREL_CRED_ADDR=") + r.addr, "OSTREL_RUN_DIR=" + tmp.path.string()});
    EXPECT_EQ(result.status, 1);
    // Compares the whole of stderr, so a single extra log line before the error fails the test
    // too.
    EXPECT_EQ(result.err, r.report);
  }

  std::string addr = "127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
  testing::Child cred({bin}, {"OSTREL_CRED_ADDR=" + addr, "OSTREL_RUN_DIR=" + tmp.path.string()});
  auto channel = make_backend_channel(addr);
  // Child returns as soon as the process is started, which is before it listens. Without this wait
  // the first call could fail merely for coming too early.
  ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)));
  auto stub = v1::CredentialService::NewStub(channel);
  grpc::ClientContext ctx;
  v1::CredentialStorageStatus status;
  ASSERT_TRUE(stub->GetCredentialStorageStatus(&ctx, {}, &status).ok());
  EXPECT_FALSE(status.available());
}

// The gateway writes the same variable as a URL; the service must start with either form.
TEST(NoSecretService, TheProgramListensOnTheGatewaysUrlForm) {
  TempDir tmp;
  const char* bin = std::getenv("OSTREL_CRED_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_CRED_BIN not set";
  for (const char* suffix : {"", "/"}) {
    SCOPED_TRACE(suffix);
    std::string addr = "127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
    testing::Child cred({bin}, {"OSTREL_CRED_ADDR=http://" + addr + suffix, "OSTREL_RUN_DIR=" + tmp.path.string()});
    // The channel gets the plain host and port; only the program has to understand the URL form.
    auto channel = make_backend_channel(addr);
    ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)));
    auto stub = v1::CredentialService::NewStub(channel);
    grpc::ClientContext ctx;
    v1::CredentialStorageStatus status;
    EXPECT_TRUE(stub->GetCredentialStorageStatus(&ctx, {}, &status).ok());
  }
}

// A session bus that another user listens on, reached through a runtime folder of theirs or an
// address naming their socket or port: libsecret would hand it every secret stored. The service starts,
// says its keychain is unavailable and why, and sends nothing there (its check connects only to
// learn who listens).
TEST(NoSecretService, ASessionBusAnotherUserHoldsIsNeverSpokenTo) {
  if (!::ostrel::testing::can_act_as_other_user()) GTEST_SKIP() << "acting as another user needs root";
  const char* bin = std::getenv("OSTREL_CRED_BIN");
  if (!bin) GTEST_SKIP() << "OSTREL_CRED_BIN not set";
  TempDir tmp;
  // The other user needs search permission on this folder to reach the shared one inside it.
  ASSERT_EQ(::chmod(tmp.path.c_str(), 0755), 0);
  const std::filesystem::path shared = tmp.path / "shared";  // as /tmp: everybody's, sticky
  std::filesystem::create_directories(shared);
  // Set by chmod because the mode given at creation is cut down by the umask. The sticky bit keeps
  // users from removing or renaming each other's entries.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::filesystem::path runtime = shared / "runtime";
  // Made while acting as the other user, so that the folder belongs to them and not to root.
  ASSERT_TRUE(::ostrel::testing::as_other_user([&] { return ::mkdir(runtime.c_str(), 0700) == 0; }));
  const std::string bus = (runtime / "bus").string();
  // Abstract names aren't files and are shared by all processes in the network namespace, so the
  // pid keeps parallel runs apart.
  const std::string abstract = "ostrel-test-bus-" + std::to_string(::getpid());
  struct Case {
    const char* name;
    std::string listener;  // ForeignListener's address
    int port;
    std::vector<std::string> env;
    std::string address;  // as the refusal names it
  };
  const int port = ::ostrel::testing::free_loopback_port();
  const std::string tcp = "tcp:host=localhost,port=" + std::to_string(port);
  // The first case sets only the runtime folder and no bus address, so the bus has to be found
  // through its default place there. The second names the same socket outright, and its guid must
  // reappear in the message.
  const Case cases[] = {
      {"the runtime folder's bus", bus, 0, {"XDG_RUNTIME_DIR=" + runtime.string()}, "unix:path=" + bus},
      {"a socket the address names",
       bus,
       0,
       {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus + ",guid=0123456789abcdef0123456789abcdef"},
       "unix:path=" + bus + ",guid=0123456789abcdef0123456789abcdef"},
      {"an abstract socket the address names",
       "@" + abstract,
       0,
       {"DBUS_SESSION_BUS_ADDRESS=unix:abstract=" + abstract},
       "unix:abstract=" + abstract},
      {"a loopback port the address names", "127.0.0.1", port, {"DBUS_SESSION_BUS_ADDRESS=" + tcp}, tcp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::ostrel::testing::ForeignListener theirs(c.listener, static_cast<std::uint16_t>(c.port));
    // Without a listener the service would find no bus at all, and zero bytes received would prove
    // nothing.
    ASSERT_TRUE(theirs.bound());
    const std::string addr = "127.0.0.1:" + std::to_string(::ostrel::testing::free_loopback_port());
    const std::filesystem::path log = tmp.path / "cred.log";
    std::vector<std::string> env = {"OSTREL_CRED_ADDR=" + addr, "OSTREL_RUN_DIR=" + (tmp.path / "run").string()};
    env.insert(env.end(), c.env.begin(), c.env.end());
    {
      // sh takes the arguments after the script as $0 and $1, here the program and the log. exec
      // replaces the shell, so Child's SIGTERM reaches the program itself, and ">" empties the log
      // for each case.
      testing::Child cred({"/bin/sh", "-c", "exec \"$0\" >\"$1\" 2>&1", bin, log.string()}, env);
      auto channel = make_backend_channel(addr);
      ASSERT_TRUE(channel->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)));
      auto stub = v1::CredentialService::NewStub(channel);
      grpc::ClientContext ctx;
      // A service that waited on the foreign bus for an answer would otherwise hang the test; now
      // the call fails after 20 seconds.
      ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
      v1::CredentialStorageStatus status;
      auto st = stub->GetCredentialStorageStatus(&ctx, {}, &status);
      ASSERT_TRUE(st.ok()) << st.error_message();
      EXPECT_FALSE(status.available());
    }
    // The block above has ended and reaped the child, so its log is complete. The listener is
    // stopped before its count is read.
    theirs.stop();
    EXPECT_EQ(theirs.bytes(), 0);
    const std::string said = testing::read_text(log);
    EXPECT_NE(said.find("the session bus " + c.address + " is held by another user"), std::string::npos) << said;
    // A Unix socket's file outlives its listener and blocks a second bind to the name, and the
    // first two cases share this path. The later cases have no such file, so the result is
    // ignored.
    std::error_code ec;
    std::filesystem::remove(bus, ec);  // their socket's name, free for the next case
  }
}

}  // namespace
}  // namespace ostrel::cred::store
